// adctrig.c for the ATtiny25/45/85: timer0 shares TIMSK and TIFR with
// timer1, INT0 is on PB2.
#include "report.h"
#define TIMSK0 TIMSK
#define TIFR0 TIFR
#define INT0_PIN PB2
#include "adctrig.c"
