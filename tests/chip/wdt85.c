// wdt.c for the ATtiny25/45/85, whose WDTCR names its interrupt enable WDIE.
#define WDTIE WDIE
#include "wdt.c"
