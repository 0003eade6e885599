#include "strsep.h"

#include <string.h>

char* strsep(char** text, const char* delimiters)
{
    char* start = *text;
    if (!start) return NULL;
    char* end = start + strcspn(start, delimiters);
    if (*end) {
        *end = '\0';
        *text = end + 1;
    } else {
        *text = NULL;
    }
    return start;
}
