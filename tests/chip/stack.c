// The 8-bit stack pointer wraps: a push at SP 0x00 stores into r0 (the
// first data address) and leaves SP at 0xFF (EEPROM 1: r0, 2: SP). Then a
// return to 0xFFFF: the 9-bit program counter goes to word 0x1FF and on
// round to 0, and the program starts again (EEPROM 0 counts the starts
// from 0xFF: 0 after the first, 1 after the second).
#include "report.h"

int main(void)
{
    const uint8_t n = (uint8_t)(eeprom_read_byte((uint8_t*)0) + 1);
    Report(0, n);
    if (n == 0) {
        uint8_t r0, sp;
        __asm__ volatile("cli\n ldi r16, 0xAB\n out __SP_L__, __zero_reg__\n push r16\n in %1, __SP_L__\n mov %0, r0\n"
                         "ldi r16, 0x9F\n out __SP_L__, r16\n clr r1"
                         : "=&d"(r0), "=&d"(sp)::"r16", "r0");
        Report(1, r0);
        Report(2, sp);
        __asm__ volatile("ldi r16, 0xFF\n push r16\n push r16\n ret" ::: "r16");
    }
    for (;;) {}
}
