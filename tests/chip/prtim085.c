// prr.c for the ATtiny25/45/85: PRR at 0x20 with PRTIM0 in bit 2, TIFR
// shared with timer1 (at 8 MHz the times are 1.2 times longer).
#include "report.h"
#define TIFR0 TIFR
#include "prr.c"
