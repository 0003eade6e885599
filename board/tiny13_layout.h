// simavr's ATtiny13 core (cores/sim_tiny13.c) is one structure made of the
// modules its public headers declare, in this order, handed out as its
// avr_t. Our own peripherals reach simavr's through it to switch them
// off (a vector number 0 is never raised) or to use their vectors.
// simavr's ATtiny25/45/85 core (cores/sim_tinyx5.h) begins with the same
// five modules (core, EEPROM, watchdog, external interrupt, port B): our
// watchdog and INT0 reach those through this layout there too; its timer0
// lies elsewhere.
#pragma once

extern "C" {
#include <avr_acomp.h>
#include <avr_adc.h>
#include <avr_eeprom.h>
#include <avr_extint.h>
#include <avr_ioport.h>
#include <avr_timer.h>
#include <avr_watchdog.h>
#include <sim_avr.h>
}

struct Tiny13Layout {
    avr_t core;
    avr_eeprom_t eeprom;
    avr_watchdog_t watchdog;
    avr_extint_t extint;
    avr_ioport_t portb;
    avr_timer_t timer0;
    avr_acomp_t acomp;
    avr_adc_t adc;
};

inline Tiny13Layout& Tiny13(avr_t* avr) { return *reinterpret_cast<Tiny13Layout*>(avr); }

// The start every core shares that the board uses: the EEPROM module comes
// right after the core (ATtiny13 and ATtiny25/45/85 alike), for EE_RDY.
struct CoreHead {
    avr_t core;
    avr_eeprom_t eeprom;
};

inline avr_eeprom_t& EepromOf(avr_t* avr) { return reinterpret_cast<CoreHead*>(avr)->eeprom; }
