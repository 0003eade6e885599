// The interrupt response, counted in timer0's cycles (CK/1):
//  INT0's low level on its pin (the ATtiny13's PB1, the ATtiny25/45/85's
//  PB2: irq85.c), driven low by the program itself, is pending
//  again at each return. Its handler logs TCNT0 and the number of main
//  instructions (INC r16) run since the last interrupt. After SEI and
//  after each RETI exactly one instruction of the main program runs, so
//  eight INCs give eight interrupts, each having seen one INC:
//    EEPROM 0: interrupts (8), 1..8: INCs seen by each (1)
//    EEPROM 9..15: cycles from one handler's IN to the next (19: IN 1,
//      ST 2, ST 2, CLR 1, SBRC 2 (skipping), RETI 4, INC 1, the response
//      4, the vector's RJMP 2)
//  The same with the handler setting I before its RETI (SBRC 1, SEI 1):
//  RETI still lets one main instruction run first:
//    EEPROM 19: interrupts (8), 20, 21: the fewest and most INCs seen (1, 1)
//  Timer0's overflow taken while awake (NOPs) and while asleep in idle,
//  the counter set the same number of cycles before it overflows; the
//  handler's first instruction reads TCNT0. Sleep adds 4 cycles:
//    EEPROM 16: awake, 17: asleep (16 + 4)
//  EEPROM 18: TCNT0 across RCALL to a bare RET (IN 1, RCALL 3, RET 4: 8)
#include "report.h"

#include <avr/interrupt.h>

#ifndef INT0_PIN
#define INT0_PIN PB1
#endif

static volatile uint8_t log_[16];

ISR(INT0_vect, ISR_NAKED)
{
    __asm__ volatile(
        "in r17, %[tcnt]\n"
        "st X+, r17\n"
        "st X+, r16\n"
        "clr r16\n"
        "sbrc r18, 0\n"
        "sei\n"
        "reti\n" ::[tcnt] "I"(_SFR_IO_ADDR(TCNT0)));
}

ISR(TIM0_OVF_vect, ISR_NAKED)
{
    __asm__ volatile(
        "in r17, %[tcnt]\n"
        "st X+, r17\n"
        "reti\n" ::[tcnt] "I"(_SFR_IO_ADDR(TCNT0)));
}

// A function that only returns.
__asm__(".section .text\nbare_ret:\n ret\n");

// Timer0 set 20 counts before its overflow, then SEI and nop (awake) or
// sleep: the overflow's reading lands in out[0].
#define OVERFLOW(second)                                                                     \
    __asm__ volatile("out %[tcnt], %[start]\n"                                              \
                     "sei\n" second                                                         \
                     ".rept 40\n nop\n .endr\n"                                             \
                     "cli\n"                                                                \
                     : "+x"(at)                                                             \
                     : [tcnt] "I"(_SFR_IO_ADDR(TCNT0)), [start] "r"((uint8_t)(256 - 20)) \
                     : "r17", "memory")

int main(void)
{
    DDRB = 1 << INT0_PIN;       // low: INT0's level stays
    TCCR0B = 1 << CS00;         // CK/1
    MCUCR = 0;                  // INT0 on the low level
    GIMSK = 1 << INT0;
    volatile uint8_t* at = log_;
    uint8_t seen;
#define ROUNDS(nested)                              \
    __asm__ volatile("ldi r18, " nested "\n"       \
                     "clr r16\n"                   \
                     "sei\n"                       \
                     ".rept 8\n inc r16\n .endr\n" \
                     "cli\n"                       \
                     : "+x"(at)                    \
                     :                             \
                     : "r16", "r17", "r18", "memory")
    ROUNDS("0");
    seen = (uint8_t)(at - log_) / 2;
    Report(0, seen);
    for (uint8_t i = 0; i < 8; ++i) Report(1 + i, i < seen ? log_[2 * i + 1] : 0xFF);
    for (uint8_t i = 0; i < 7; ++i) Report(9 + i, i + 1 < seen ? (uint8_t)(log_[2 * i + 2] - log_[2 * i]) : 0xFF);
    at = log_;
    ROUNDS("1");
    GIMSK = 0;
    seen = (uint8_t)(at - log_) / 2;
    uint8_t fewest = 0xFF, most = 0;
    for (uint8_t i = 0; i < seen; ++i) {
        const uint8_t n = log_[2 * i + 1];
        if (n < fewest) fewest = n;
        if (n > most) most = n;
    }
    Report(19, seen);
    Report(20, fewest);
    Report(21, most);

    TCNT0 = 0;                  // no overflow before the first one timed
    TIFR0 = 1 << TOV0;
    TIMSK0 = 1 << TOIE0;
    at = log_;
    OVERFLOW("nop\n");
    MCUCR = 1 << SE;            // idle
    OVERFLOW("sleep\n");
    MCUCR = 0;
    TIMSK0 = 0;
    Report(16, at == log_ + 2 ? log_[0] : 0xFF);
    Report(17, at == log_ + 2 ? log_[1] : 0xFF);

    uint8_t before, after;
    __asm__ volatile(
        "in %[b], %[tcnt]\n"
        "rcall bare_ret\n"
        "in %[a], %[tcnt]\n"
        : [b] "=&r"(before), [a] "=r"(after)
        : [tcnt] "I"(_SFR_IO_ADDR(TCNT0)));
    Report(18, (uint8_t)(after - before));
    for (;;) {}
}
