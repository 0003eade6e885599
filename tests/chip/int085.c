// int0.c for the ATtiny25/45/85, whose INT0 is on PB2: the program drives
// PB2 instead of PB1.
#include "report.h"
#undef PB1
#define PB1 PB2
#include "int0.c"
