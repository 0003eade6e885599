// MUL, which the ATtiny13 lacks: 3 x 5 into r1:r0 is not executed; r0
// keeps the 0x42 it held (EEPROM 0).
#include "report.h"

int main(void)
{
    uint8_t low;
    __asm__ volatile("ldi r16, 3\n ldi r17, 5\n ldi %0, 0x42\n mov r0, %0\n"
                     ".word 0x9F01\n"   // mul r16, r17
                     "mov %0, r0\n clr r1"
                     : "=&d"(low)::"r16", "r17", "r0");
    Report(0, low);
    for (;;) {}
}
