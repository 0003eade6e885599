; The kit's serial bootloader for the ATtiny13 at 4.8 MHz (fuses low 0x79,
; high 0xEB: SELFPRGEN programmed). Word 0 jumps here (word 0x180, byte
; 0x300, 256 bytes at most); the program's own reset jump lies in the reset
; slot, word 0x17E.
;
; Soft UART at 38400 baud (125 cycles a bit): RXD on PB2 and TXD on PB1,
; both at TTL level without a level shifter, so inverted: idle low, start
; bit high, a 1 bit low.
;
; At reset:
;   PB2 high (the PC holds the break)  -> wait for its end, send 0x69,
;                                         then take commands
;   reset slot programmed              -> run the program (rjmp 0x17E)
;   reset slot erased (fresh install)  -> take the calibration stream
; Commands:
;   0xC9 addrH addrL, then 32 bytes (16 words, low byte first): each
;        byte is echoed as it comes in; the page buffer is filled, the
;        page erased and written by SPM (which empties the buffer), its
;        last word read back, then one status byte: 'o' written, 'e' read
;        back wrong (SPM disabled), 'r' refused (the bootloader's own
;        pages, 0x300 up: their words never reach the buffer)
;   0xCB run the program through the reset slot
; Calibration: 0xFF, then 0x00 bytes; the space of each 0x00 (nine bits,
; 1125 cycles) is timed and OSCCAL moved one step towards it; after twenty
; OSCCAL goes into EEPROM byte 63, which is loaded at each reset.
#include <avr/io.h>

#define IO(x) _SFR_IO_ADDR(x)
#define OSCCAL_EE 63

        .section .reset, "ax"
        rjmp    boot                ; word 0: 0xC17F

        .section .boot, "ax"
boot:
        ldi     r16, OSCCAL_EE      ; calibration kept by an earlier run
        out     IO(EEARL), r16      ; (EEARL stays 63 from here on)
        sbi     IO(EECR), EERE
        in      r16, IO(EEDR)
        cpi     r16, 0xFF
        breq    1f
        out     IO(OSCCAL), r16
1:      sbi     IO(DDRB), 1         ; TXD: output, idle low
        sbic    IO(PINB), 2
        rjmp    wait_break
        ldi     ZL, lo8(reset_slot + 1)
        ldi     ZH, hi8(reset_slot + 1)
        lpm     r16, Z              ; an RJMP's high byte is 0xCx
        cpi     r16, 0xFF
        breq    calibrate
        rjmp    reset_slot

; Times the spaces of the calibration stream: 5 cycles a count, 225 for
; nine bits at 4.8 MHz. Spaces 10 % short or more (the 0xFF's
; single bit, another baud rate) are not taken.
calibrate:
        ldi     r20, 20
cal_space:
1:      sbic    IO(PINB), 2
        rjmp    1b
2:      sbis    IO(PINB), 2
        rjmp    2b
        clr     XL
3:      inc     XL
        nop
        sbic    IO(PINB), 2
        rjmp    3b
        cpi     XL, 203             ; (a count past 255 wraps below)
        brlo    cal_space
        in      r16, IO(OSCCAL)
        cpi     XL, 224             ; fewer counts: the clock is slow
        brsh    4f
        inc     r16
4:      cpi     XL, 227             ; more counts: the clock is fast
        brlo    5f
        dec     r16
5:      out     IO(OSCCAL), r16
        dec     r20
        brne    cal_space
        out     IO(EEDR), r16       ; EEARL holds 63, EECR's mode is 0
        sbi     IO(EECR), EEMPE
        sbi     IO(EECR), EEPE
        rjmp    calibrate

wait_break:
        sbic    IO(PINB), 2
        rjmp    wait_break
        ldi     r24, 0x69
        rjmp    status

frame:
        rcall   rx
        mov     ZH, r24
        rcall   rx
        mov     ZL, r24
        andi    ZL, 0xE0
        ldi     r17, (1 << SPMEN)   ; page buffer loads
        cpi     ZH, hi8(0x300)
        brlo    word
        clr     r17                 ; the bootloader's own page: no loads
word:
        rcall   rx
        mov     r0, r24
        rcall   tx
        rcall   rx
        mov     r1, r24
        rcall   tx
        out     IO(SPMCSR), r17     ; r1:r0 into the page buffer at Z
        spm
        subi    ZL, -2              ; stays inside the page's 32 bytes
        mov     r16, ZL
        andi    r16, 0x1F
        brne    word
        subi    ZL, 32              ; ZL wrapped within ZL: back to the page
        ldi     r24, 'r'
        cpi     ZH, hi8(0x300)      ; the bootloader's own pages
        brsh    status
        ldi     r16, (1 << PGERS) | (1 << SPMEN)
        out     IO(SPMCSR), r16
        spm
        ldi     r16, (1 << PGWRT) | (1 << SPMEN)
        out     IO(SPMCSR), r16
        spm
        ldi     r24, 'o'
        subi    ZL, -30             ; read back the last word
        lpm     r16, Z+
        cpse    r16, r0
        ldi     r24, 'e'
        lpm     r16, Z
        cpse    r16, r1
        ldi     r24, 'e'
status:
        rcall   tx
command:
        rcall   rx
        cpi     r24, 0xC9
        breq    frame
        cpi     r24, 0xCB
        brne    command
        rjmp    reset_slot

; Sends r24. Each bit takes 125 cycles.
tx:
        ldi     r25, 10             ; start, 8 data, stop
        com     r24                 ; inverted levels
        sec                         ; start bit: high
tx_bit:
        brcs    1f
        cbi     IO(PORTB), 1
1:      brcc    2f
        sbi     IO(PORTB), 1
2:      rcall   delay_tx
        lsr     r24                 ; after the data: 0, the low stop bit
        dec     r25
        brne    tx_bit
        ret

; Takes one byte into r24.
rx:
        sbis    IO(PINB), 2         ; start bit: high
        rjmp    rx
        ldi     r19, 20             ; to the middle of the start bit
1:      dec     r19
        brne    1b
        ldi     r25, 8
rx_bit:
        rcall   delay_rx
        lsr     r24
        sbis    IO(PINB), 2         ; low is a 1
        ori     r24, 0x80
        dec     r25
        brne    rx_bit
2:      sbic    IO(PINB), 2         ; wait for the stop bit
        rjmp    2b
        ret

delay_rx:                           ; 112 cycles between rcall and ret
        nop
        nop
        nop
delay_tx:                           ; 109 cycles between rcall and ret
        ldi     r19, 36
1:      dec     r19
        brne    1b
        nop
        ret
