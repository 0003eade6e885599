// pud.c for the ATtiny25/45/85 (PUD is bit 6 of MCUCR there too).
#include "pud.c"
