// What the board window says about the chip, as plain functions: the fuse
// bytes in words, the 32 flash pages by what they hold, the supply and the
// chip's state. German texts, as the window shows them.
#pragma once

#include "board/chip.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

// A part's fuses in words, its bits named by its table row (parts/part.h):
// the clock CKSEL selects, CKDIV8, BODLEVEL, SELFPRGEN, RSTDISBL, DWEN.
struct FuseWords {
    std::string clock;            // clock source from CKSEL
    std::string divider;          // CKDIV8 and the system clock it gives
    std::string brownOut;         // BODLEVEL
    std::string selfProgramming;  // SELFPRGEN
    std::string resetPin;         // RSTDISBL
    std::string debugWire;        // DWEN
};
FuseWords DecodeFuses(const Part& part, const Fuses& fuses);
FuseWords DecodeFuses(std::uint8_t low, std::uint8_t high);   // an ATtiny13's

constexpr int kFlashPages = kFlashSize / kFlashPageSize;  // 32, the ATtiny13's
constexpr int kResetSlotWord = 0x17E;                     // page 23
constexpr int kBootloaderPage = 24;                       // word 0x180 up
constexpr std::uint16_t kJumpToBootloader = 0xC17F;       // RJMP 0 -> 0x180

enum class PageKind { Erased, Program, Bootloader, ResetSlot };
using PageMap = std::array<PageKind, kFlashPages>;

// Erased: every byte 0xFF. When word 0 is the jump to the bootloader, the
// pages from 24 up that hold data are the bootloader, and page 23 is the
// reset slot when word 0x17E holds data; page 0 counts as bootloader when
// it holds nothing but that jump. Every other page with data is program.
PageMap ClassifyPages(std::span<const std::uint8_t> flash);   // an ATtiny13's 1 KB
// Another part's flash in 32 equal regions (4 pages each on an ATtiny85):
// erased, or program (the bootloader is the ATtiny13's).
PageMap ClassifyRegions(std::span<const std::uint8_t> flash);
// One letter per page: '.' erased, 'P' program, 'B' bootloader, 'R' reset slot.
char PageLetter(PageKind kind);
std::string PageMapText(const PageMap& map);
const char* PageWords(PageKind kind);

// Where the board's supply comes from.
std::string SupplyWords(bool rts, bool dtr);

// What runs with RES open, as far as the board knows it.
enum class RunningProgram { Unknown, Nothing, Starting, Bootloader, Sleeping, Stopped };

enum class ChipState {
    Off,          // no supply
    Reset,        // RES at GND, waiting for Programming Enable
    Programming,  // RES at GND, Programming Enable taken
    IspBlocked,   // RES at GND, but RSTDISBL or DWEN keep the chip out of ISP
    Starting,     // RES open, start-up time
    Idle,         // RES open, nothing to run
    Bootloader,   // RES open, the bootloader runs
    Sleeping,     // RES open, the program sleeps
    Stopped,      // RES open, the core stopped at an instruction it cannot execute
    Running,      // RES open, a program runs (the board cannot say which)
};
struct ChipStateInputs {
    bool powered = false;
    bool resetAtGnd = true;
    bool ispEnabled = false;
    bool ispDisabledByFuses = false;
    RunningProgram running = RunningProgram::Unknown;
    int pc = -1;   // byte address of the program counter, -1 unknown
};
ChipState StateOf(const ChipStateInputs& in);
const char* ChipStateWords(ChipState state);

// "1E 90 07 (ATtiny13)", with the name of the part the signature is; an
// unknown signature without a name.
std::string SignatureWords(const std::array<std::uint8_t, 3>& signature);
