// The chip's I/O registers as the board window's "Register" tab shows
// them: one table per core family (the part row's family, parts/part.h),
// each register with its data address, its bits named as the data sheet
// names them, and a German line saying what its value means ("Modus:
// Fast-PWM, Vorteiler 64"). The values are read from the running core
// (AvrCore::PeekIo, Sreg, Sp, Pc) without disturbing it.
#pragma once

#include "parts/part.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AvrCore;
struct RegisterValues;

// Where a register's value comes from.
enum class RegisterSource : std::uint8_t {
    Io,     // the I/O register at address
    Sreg,   // the status register (the core's flags)
    Sp,     // the stack pointer (SPH:SPL where the part has SPH)
    Pc,     // the program counter, as a byte address
};

struct RegisterRow {
    std::string_view name;                  // "TCCR0B"
    int address;                            // data address (I/O + 0x20); -1 for PC
    RegisterSource source;
    int bytes;                              // 1, or 2 for a 16-bit value (SP, PC)
    std::array<std::string_view, 8> bits;   // bit 7 first; "" where a bit has no name
    // German, one line: what the value means (other registers of the same
    // moment where it depends on them, as TCCR0B's mode on TCCR0A).
    std::string (*meaning)(const RegisterValues& all, unsigned value);
};

// The registers of a core family, in the window's order. The switch
// behind it has no default: a family added without its table does not
// compile (-Wswitch), as LayoutOf.
std::span<const RegisterRow> RegistersOf(CoreFamily family);
inline std::span<const RegisterRow> RegistersOf(const Part& part) { return RegistersOf(part.family); }

// The values of a table's registers at one moment.
struct RegisterValues {
    std::span<const RegisterRow> rows;
    std::vector<unsigned> values;   // one per row

    // The value of the register of that name; 0 if the table has none.
    unsigned Of(std::string_view name) const;
    std::string Meaning(std::size_t row) const { return rows[row].meaning(*this, values[row]); }
    // The row of that name, or -1.
    int Find(std::string_view name) const;

    // Read from the core (exact at the cycle it has run to).
    static RegisterValues Read(std::span<const RegisterRow> rows, const AvrCore& core);
    // Given by name, the rest 0 (for tests and examples).
    static RegisterValues With(std::span<const RegisterRow> rows,
                               std::initializer_list<std::pair<std::string_view, unsigned>> values);
};

// A register's value as the view shows it: "0x3F", or "0x009F" for two bytes.
std::string RegisterHex(const RegisterRow& row, unsigned value);
