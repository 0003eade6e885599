/* strsep for mingw, which lacks it (simavr uses it to split names). */
#pragma once
char* strsep(char** text, const char* delimiters);
