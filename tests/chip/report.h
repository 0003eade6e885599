// What a test program read, kept in the EEPROM where the test finds it
// (EEPROM byte at = v), and a pulse on PB0 the trace times.
#pragma once

#include <avr/eeprom.h>
#include <avr/io.h>
#include <stdint.h>

static inline void Report(uint8_t at, uint8_t v) { eeprom_write_byte((uint8_t*)(uintptr_t)at, v); }

static inline void TogglePb0(void) { PINB = 1 << PB0; }

// count * 4 cycles.
static inline void Wait4(uint16_t count) { __asm__ volatile("1: sbiw %0, 1\n brne 1b" : "+w"(count)); }
