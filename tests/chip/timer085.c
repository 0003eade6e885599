// timer0.c for the ATtiny25/45/85, whose timer0 shares TIMSK and TIFR with
// timer1.
#include "report.h"
#define TIMSK0 TIMSK
#define TIFR0 TIFR
#include "timer0.c"
