// irq.c for the ATtiny25/45/85: INT0 on PB2, timer0's TIMSK and TIFR
// shared with timer1.
#include "report.h"
#define INT0_PIN PB2
#define TIMSK0 TIMSK
#define TIFR0 TIFR
#include "irq.c"
