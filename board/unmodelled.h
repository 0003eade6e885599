// What the board does not model, by register: the first time a program
// touches one of these (reads or writes it, or writes a one to one of its
// bits), the board says so once, a trace line and a line in the board
// window's event list, rather than being silently wrong. A unit that
// leaves part of its registers unmodelled adds its rows to the table in
// unmodelled.cpp.
#pragma once

#include "parts/part.h"

extern "C" {
#include <sim_avr.h>
}

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

struct UnmodelledUse {
    CoreFamily family;
    int address;               // data address
    std::uint8_t bits;         // a write setting one of these; 0: any read or write
    std::string_view english;  // the trace's line: "... is not modelled"
    std::string_view german;   // the window's: "... wird nicht nachgebildet"
};

std::span<const UnmodelledUse> UnmodelledUses();

// Watches a core's registers of its family's rows and tells each row once.
// Made after every unit has taken its registers: the reader and writer
// found there still do their work.
class UnmodelledWatch {
public:
    UnmodelledWatch(avr_t* avr, CoreFamily family, std::function<void(const UnmodelledUse&)> tell);
    UnmodelledWatch(const UnmodelledWatch&) = delete;
    UnmodelledWatch& operator=(const UnmodelledWatch&) = delete;

private:
    struct Hook {
        UnmodelledWatch* watch;
        avr_io_addr_t address;
        avr_io_write_t write;
        void* writeParam;
        avr_io_read_t read;
        void* readParam;
    };
    static void Write(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param);
    static uint8_t Read(avr_t* avr, avr_io_addr_t addr, void* param);
    // A row of this address matched (written: v, else a read).
    void Touched(avr_io_addr_t addr, bool written, std::uint8_t v);

    CoreFamily family_;
    std::function<void(const UnmodelledUse&)> tell_;
    std::vector<Hook> hooks_;     // one per address; the hooks' params point here
    std::vector<bool> told_;      // per row of the table
};
