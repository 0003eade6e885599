// INT0 of the ATtiny13 (on PB1) and the ATtiny25/45/85 (on PB2), in place
// of simavr's external interrupt module (whose low level never fires and
// whose stale flag interrupts again and again): ISC0 00 fires while the pin
// is low, again after each return while it stays low, without INTF0; 01, 10, 11 set INTF0 on any
// change, a falling or a rising edge, and one interrupt follows, also
// when INT0 is enabled later; a one written to INTF0 clears it. An edge
// in power-down is not seen (the edge detector needs the I/O clock).
#pragma once

extern "C" {
#include <sim_avr.h>
#include <sim_interrupts.h>
}

class Int0 {
public:
    // INT0 on PBpin: PB1 on the ATtiny13, PB2 on the ATtiny25/45/85.
    Int0(avr_t* avr, int pin);
    ~Int0();   // before the core is terminated
    Int0(const Int0&) = delete;
    Int0& operator=(const Int0&) = delete;

private:
    static void OnPin(avr_irq_t* irq, uint32_t value, void* param);
    static void OnRunning(avr_irq_t* irq, uint32_t value, void* param);
    static void WriteReg(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param);
    void Level();   // level mode: raise while low and enabled
    int Sense() const;

    avr_t* avr_;
    int pin_;
    avr_int_vector_t vector_{};
    bool low_ = false;
    avr_io_write_t mcucrWrite_ = nullptr;
    void* mcucrParam_ = nullptr;
};
