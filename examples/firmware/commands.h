/* The interface firmware's one-byte commands, defined once: the firmware's
 * C (firmware.c), korvatest's core (testbench/core) and the tests include
 * this file. A value byte follows where noted. */
#ifndef KORVANO_FIRMWARE_COMMANDS_H
#define KORVANO_FIRMWARE_COMMANDS_H

#define CMD_WRITE_PORTB 0x10   /* v: PORTB := v (bits 0, 3, 4 only) */
#define CMD_WRITE_DDRB 0x11    /* v: DDRB := v (bits 0, 3, 4 only) */
#define CMD_PWM_INIT 0x12      /* timer 0 fast PWM on PB0 (OC0A) */
#define CMD_READ_PINB 0x20     /* answers PINB */
#define CMD_READ_ADC2 0x38     /* answers ADC2 (PB4): 10 bits, high byte first */
#define CMD_READ_ADC3 0x39     /* answers ADC3 (PB3): 10 bits, high byte first */
#define CMD_SET_PWM 0x40       /* v: PWM value (OCR0A); starts the PWM when off */
#define CMD_SCOPE_ONE 0x64     /* 61 samples of ADC2, one every 3 ms */
#define CMD_SCOPE_TWO 0x65     /* 62 samples, ADC2 and ADC3 alternating */

#endif
