#include "board/avr_core.h"

#include "board/adc.h"
#include "board/core_layout.h"
#include "board/int0.h"
#include "board/tiny13_layout.h"
#include "board/timer0.h"
#include "board/timer1.h"
#include "board/usi.h"
#include "board/unmodelled.h"
#include "board/watchdog.h"

extern "C" {
#include <avr_adc.h>
#include <avr_eeprom.h>
#include <avr_extint.h>
#include <avr_flash.h>
#include <avr_ioport.h>
#include <avr_timer.h>
#include <avr_watchdog.h>
#include <sim_avr.h>
#include <sim_core.h>
#include <sim_io.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Data addresses of the registers, the same on the ATtiny13 and the
// ATtiny25/45/85 (timer0's: board/core_layout.h).
constexpr int kPinb = 0x36, kDdrb = 0x37, kPortb = 0x38;
constexpr int kOsccal = 0x51, kSpmcsr = 0x57, kMcusr = 0x54, kClkpr = 0x46, kSph = 0x5E;
constexpr int kMcucr = 0x55;
constexpr std::uint8_t kPud = 0x40;   // MCUCR: every pull-up off
constexpr int kDidr0 = 0x34;   // bit n turns PBn's digital input buffer off
constexpr int kAdcsra = 0x26;
constexpr std::uint8_t kAden = 0x80, kAdsc = 0x40;
constexpr int kEecr = 0x3C, kEedr = 0x3D, kEearl = 0x3E, kEearh = 0x3F;
constexpr std::uint8_t kEere = 0x01, kEepe = 0x02, kEempe = 0x04, kEerie = 0x08, kEepm = 0x30;
constexpr std::uint8_t kSpmen = 0x01, kPgers = 0x02, kPgwrt = 0x04, kCtpb = 0x10;
constexpr std::uint8_t kPinMask = 0x1F;   // PB0..PB4
constexpr std::uint8_t kDriven = 0x1D;    // levels applied from outside: all but PB1

avr_cycle_count_t NoTimer(avr_t*, avr_cycle_count_t, void*) { return 0; }

// Instructions of the larger AVR cores that the ATtiny13 and ATtiny25/45/85
// (AVR25) lack:
// the multiplications, JMP/CALL, ELPM, EIJMP/EICALL.
bool Lacking(std::uint16_t op)
{
    return (op & 0xFC00) == 0x9C00     // MUL
           || (op & 0xFE00) == 0x0200  // MULS, MULSU, FMUL, FMULS, FMULSU
           || (op & 0xFE0C) == 0x940C  // JMP, CALL
           || op == 0x95D8 || (op & 0xFE0E) == 0x9006  // ELPM
           || op == 0x9419 || op == 0x9519;            // EIJMP, EICALL
}

// Why the board cannot run part's row on core (null: simavr has none of
// that name); empty when it can.
std::string RowMismatch(const Part& part, const avr_t* core)
{
    const std::string name(part.simavrCore);
    if (!LayoutOf(part))
        return "its row names core family " + std::to_string(static_cast<int>(part.family)) +
               ", which the board has no register layout for";
    if (!core) return "simavr has no core named \"" + name + "\"";
    char text[160];
    if (!std::equal(part.signature.begin(), part.signature.end(), core->signature)) {
        std::snprintf(text, sizeof text, "simavr's %s core has signature %02X %02X %02X, its row %02X %02X %02X",
                      name.c_str(), core->signature[0], core->signature[1], core->signature[2], part.signature[0],
                      part.signature[1], part.signature[2]);
        return text;
    }
    const auto bytes = [](std::uint32_t end) { return static_cast<long>(end) + 1; };
    if (bytes(core->flashend) != part.flashBytes || bytes(core->e2end) != part.eepromBytes) {
        std::snprintf(text, sizeof text, "simavr's %s core has %ld bytes of flash and %ld of EEPROM, its row %d and %d",
                      name.c_str(), bytes(core->flashend), bytes(core->e2end), part.flashBytes, part.eepromBytes);
        return text;
    }
    return "";
}

// Where simavr's own description of the initialised core puts what the
// layout names (timer0's and timer1's registers and vectors, the watchdog's vector,
// INT0's pin): a layout of another family differs. Empty when they agree.
std::string LayoutMismatch(const CoreLayout& layout, const avr_t* core)
{
    const Timer0Registers& t = *layout.timer0;
    bool timer = false, watchdog = false, int0 = false, timer1 = !layout.timer1;
    for (const avr_io_t* io = core->io_port; io; io = io->next) {
        const std::string_view kind = io->kind ? io->kind : "";
        if (kind == "timer" && layout.timer1 && reinterpret_cast<const avr_timer_t*>(io)->name == '1') {
            const auto* p = reinterpret_cast<const avr_timer_t*>(io);
            const Timer1Registers& t1 = *layout.timer1;
            timer1 = p->r_tcnt == t1.tcnt1 && p->comp[0].r_ocr == t1.ocr1a && p->comp[1].r_ocr == t1.ocr1b &&
                     p->overflow.vector == t1.overflowVector && p->comp[0].interrupt.vector == t1.compareAVector &&
                     p->comp[1].interrupt.vector == t1.compareBVector;
        } else if (kind == "timer" && reinterpret_cast<const avr_timer_t*>(io)->name == '0') {
            const auto* p = reinterpret_cast<const avr_timer_t*>(io);
            timer = p->r_tcnt == t.tcnt0 && p->comp[0].r_ocr == t.ocr0a && p->comp[1].r_ocr == t.ocr0b &&
                    p->overflow.vector == t.overflowVector && p->comp[0].interrupt.vector == t.compareAVector &&
                    p->comp[1].interrupt.vector == t.compareBVector;
        } else if (kind == "watchdog") {
            watchdog = reinterpret_cast<const avr_watchdog_t*>(io)->watchdog.vector == layout.wdtVector;
        } else if (kind == "extint") {
            int0 = reinterpret_cast<const avr_extint_t*>(io)->eint[0].port_pin == layout.int0Pin;
        }
    }
    std::string differ;
    for (const auto& [same, what] :
         {std::pair{timer, "timer0"}, {timer1, "timer1"}, {watchdog, "the watchdog"}, {int0, "INT0"}})
        if (!same) differ += (differ.empty() ? "" : ", ") + std::string(what);
    if (differ.empty()) return "";
    return "simavr's " + std::string(core->mmcu) + " core has " + differ +
           " elsewhere than its row's core family says";
}

// A delay loop as the compiler and avr-libc write them: a counter of one
// to four registers counted down to zero and nothing else,
//   dec r / sbiw r,1 / subi r,1 (sbci r',0 ...) ; brne back to the first.
// Its registers (lowest byte first) and the cycles of one turn (branch
// taken), as simavr counts them.
struct DelayLoop {
    std::array<std::uint8_t, 4> regs{};
    std::uint8_t bytes = 0;
    std::uint8_t cycles = 0;
    std::uint8_t at = 0;   // of a word in the loop: its place (0: the first)
};

template <class Word>
bool DelayLoopAt(std::size_t w, std::size_t words, const Word& word, DelayLoop& loop)
{
    // BRNE k (1111 01kk kkkk k001) back to w from the word at b.
    const auto brneBack = [&](std::size_t b) {
        if (b >= words) return false;
        const std::uint16_t op = word(b);
        if ((op & 0xFC07) != 0xF401) return false;
        const int k = ((op >> 3) & 0x7F) - ((op & 0x0200) ? 0x80 : 0);
        return static_cast<long>(b) + 1 + k == static_cast<long>(w);
    };
    const std::uint16_t op = word(w);
    if ((op & 0xFE0F) == 0x940A && brneBack(w + 1)) {   // DEC Rd
        loop.regs[0] = static_cast<std::uint8_t>((op >> 4) & 0x1F);
        loop.bytes = 1;
        loop.cycles = 1 + 2;
        return true;
    }
    if ((op & 0xFFCF) == 0x9701 && brneBack(w + 1)) {   // SBIW Rd, 1
        const auto d = static_cast<std::uint8_t>(24 + 2 * ((op >> 4) & 3));
        loop.regs[0] = d;
        loop.regs[1] = static_cast<std::uint8_t>(d + 1);
        loop.bytes = 2;
        loop.cycles = 2 + 2;
        return true;
    }
    if ((op & 0xFF0F) != 0x5001) return false;   // SUBI Rd, 1
    loop.regs[0] = static_cast<std::uint8_t>(16 + ((op >> 4) & 0xF));
    loop.bytes = 1;
    for (std::size_t b = w + 1; b < words && b <= w + 4; ++b) {
        if (brneBack(b)) {
            loop.cycles = static_cast<std::uint8_t>(loop.bytes + 2);
            return true;
        }
        const std::uint16_t next = word(b);
        if ((next & 0xFF0F) != 0x4000 || loop.bytes == 4) return false;   // SBCI Rd, 0
        const auto r = static_cast<std::uint8_t>(16 + ((next >> 4) & 0xF));
        for (int i = 0; i < loop.bytes; ++i)
            if (loop.regs[static_cast<std::size_t>(i)] == r) return false;
        loop.regs[loop.bytes++] = r;
    }
    return false;
}

void IgnoreWrite(avr_t* avr, avr_io_addr_t addr, uint8_t, void*) { avr->data[addr] = 0; }

// Room for every 16-bit address: simavr does not bound all of a wild
// program's data writes (a stack pointer set anywhere, ST through X) nor
// LPM's reads; on the chip they wrap or go nowhere. The 0x100 beyond: an
// access at the top address reads a few bytes past it (a word, or an
// instruction's second word, at 0xFFFF).
constexpr std::size_t kRoom = 0x10000 + 0x100;

void NoSleep(avr_t*, avr_cycle_count_t) {}

}  // namespace

struct AvrCore::Glue {
    avr_io_t io{};              // the SPM module: first member, simavr casts to it
    AvrCore* core = nullptr;
    bool selfProgramming = false;
    double hz = 0;
    int flashBytes = kFlashSize;
    int pageBytes = kFlashPageSize;
    int eepromBytes = kEepromSize;
    std::uint32_t dataEnd = 0x9F;   // the part's last SRAM address
    std::uint8_t osccalMask = 0x7F;
    std::vector<std::uint8_t> buffer;
    avr_io_read_t pinRead = nullptr;
    void* pinParam = nullptr;
    avr_io_write_t pinWrite = nullptr;
    void* pinWriteParam = nullptr;
    // Words looked at before they execute, one entry per word a program
    // counter can name (built from the flash, again after each SPM write):
    // an instruction the chip lacks, SLEEP, RETI (one instruction follows
    // it before the next interrupt, also when I was set already), the
    // first word of a delay loop, and beyond the flash a program counter
    // that wraps into it; a breakpoint marks its word too. Zero
    // everywhere else: the run loop looks up one byte per instruction and
    // does nothing more.
    static constexpr std::uint8_t kLackingWord = 1, kSleepWord = 2, kBeyondFlash = 3, kDelayLoop = 4,
                                  kRetiWord = 5, kBreakWord = 0x80;
    static constexpr std::size_t kWords = 0x10000;   // a 16-bit word address
    std::vector<std::uint8_t> look;
    std::vector<DelayLoop> loops;   // at the first word of each delay loop
    void MapLacking()
    {
        const auto words = static_cast<std::size_t>(flashBytes / 2);
        if (look.size() != kWords) {
            look.assign(kWords, kBeyondFlash);
            std::fill(look.begin(), look.begin() + static_cast<std::ptrdiff_t>(words), 0);
        }
        loops.assign(words, DelayLoop{});
        const auto word = [&](std::size_t w) {
            return static_cast<std::uint16_t>(core->avr_->flash[2 * w] | core->avr_->flash[2 * w + 1] << 8);
        };
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint16_t op = word(w);
            look[w] = Lacking(op) ? kLackingWord : op == 0x9588 ? kSleepWord : op == 0x9518 ? kRetiWord : 0;
        }
        for (std::size_t w = 0; w < words; ++w) {
            DelayLoop loop;
            if (look[w] == 0 && DelayLoopAt(w, words, word, loop)) {
                look[w] = kDelayLoop;   // the run loop looks at the first word only
                const std::size_t length = loop.bytes == 2 && (word(w) & 0xFFCF) == 0x9701 ? 2 : loop.bytes + 1u;
                for (std::size_t i = 0; i < length && w + i < words; ++i) {
                    loops[w + i] = loop;
                    loops[w + i].at = static_cast<std::uint8_t>(i);
                }
            }
        }
        // A breakpoint: a bit of its own beside what the word is; a delay
        // loop with one in it runs turn by turn.
        for (int address : core->breakpoints_) {
            const auto w = static_cast<std::size_t>(address / 2);
            if (w < words && loops[w].bytes != 0) {
                const std::size_t first = w - loops[w].at;
                if (look[first] == kDelayLoop) look[first] = 0;
            }
        }
        for (int address : core->breakpoints_) look[static_cast<std::size_t>(address / 2)] |= kBreakWord;
    }
    // A register the board watches was written: the previous writer runs,
    // then the run loop tells the owner.
    bool changed = false;
    struct Chained {
        Glue* glue;
        avr_io_write_t write;
        void* param;
    };
    std::array<Chained, 7> chained{};
    static void WriteWatched(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param)
    {
        auto* c = static_cast<Chained*>(param);
        // MCUCR matters here only where PUD changes.
        const bool pud = addr == kMcucr && ((avr->data[addr] ^ v) & kPud);
        const bool levels = addr == kPortb || addr == kDdrb || addr == kPinb || pud;
        if (levels) c->glue->LevelsChange(avr);
        if (c->write)
            c->write(avr, addr, v, c->param);
        else
            avr->data[addr] = v;
        if (levels) {
            // A PINB write toggles the pins written as one only: PB1's
            // pull-up and PB2's level (T0, USCK) change only where those are.
            const bool pinb = addr == kPinb;
            if (!pinb || (v & 0x02)) c->glue->core->PullUpOfPb1();
            if (!pinb || (v & 0x04)) c->glue->core->CheckT0();
        }
        if (addr != kMcucr || pud) c->glue->changed = true;
    }

    static int Ioctl(avr_io_t* io, uint32_t ctl, void*)
    {
        if (ctl != AVR_IOCTL_FLASH_SPM) return -1;
        reinterpret_cast<Glue*>(io)->Spm();
        return 0;
    }

    void Spm()
    {
        avr_t* avr = core->avr_;
        const std::uint8_t control = avr->data[kSpmcsr];
        avr->data[kSpmcsr] = 0;   // the operation ends (the CPU waits for it)
        if (!(control & kSpmen) || !selfProgramming) return;
        const int z = avr->data[30] | avr->data[31] << 8;
        const int page = (z & (flashBytes - 1)) & ~(pageBytes - 1);
        if (control & kCtpb) {
            std::fill(buffer.begin(), buffer.end(), 0xFF);
        } else if (control & (kPgers | kPgwrt)) {
            for (int i = 0; i < pageBytes; ++i) {
                std::uint8_t& cell = avr->flash[page + i];
                cell = (control & kPgers) ? 0xFF : static_cast<std::uint8_t>(cell & buffer[static_cast<std::size_t>(i)]);
            }
            if (control & kPgwrt) std::fill(buffer.begin(), buffer.end(), 0xFF);
            MapLacking();
            avr->cycle += static_cast<avr_cycle_count_t>(std::llround(kSpmMs * hz / 1000.0));
            if (core->onPageWrite) core->onPageWrite(page, (control & kPgers) != 0);
        } else {
            const auto at = static_cast<std::size_t>(z & (pageBytes - 2));
            buffer[at] = avr->data[0];
            buffer[at + 1] = avr->data[1];
        }
    }

    // The pins' levels as PINB shows them: PB0 follows OC0A while timer0
    // drives it.
    std::uint8_t PinLevels(avr_t* avr, avr_io_addr_t addr)
    {
        // As simavr's port reads it (outputs from PORTB), without its read's
        // notifications: the board looks at the levels often.
        const std::uint8_t ddr = avr->data[kDdrb];
        return Shaped(avr, static_cast<std::uint8_t>((avr->data[addr] & ~ddr) | (avr->data[kPortb] & ddr)));
    }
    // PINB as simavr's port read gives it, from its registers alone.
    static std::uint8_t RawPins(const avr_t* avr)
    {
        const std::uint8_t ddr = avr->data[kDdrb];
        return static_cast<std::uint8_t>((avr->data[kPinb] & ~ddr) | (avr->data[kPortb] & ddr));
    }
    std::uint8_t Shaped(const avr_t* avr, std::uint8_t v) const
    {
        // Inputs read the level applied from outside (simavr keeps the last
        // output level of a pin turned back into an input).
        const std::uint8_t outside = static_cast<std::uint8_t>(kDriven & ~avr->data[kDdrb]);
        v = static_cast<std::uint8_t>((v & ~outside) | (core->inputs_ & outside));
        return static_cast<std::uint8_t>((v & ~core->Compare()) | core->CompareLevels());
    }
    // PORTB or DDRB is about to be written: the levels before, which the
    // input synchronizer still shows to a read in the next cycle.
    std::uint64_t levelsChangedAt = ~std::uint64_t{0};
    std::uint8_t levelsBefore = 0;
    void LevelsChange(avr_t* avr)
    {
        levelsBefore = PinLevels(avr, kPinb);
        levelsChangedAt = avr->cycle;
    }
    // PINB as read by the program: through the synchronizer (IN right
    // after OUT reads the old level), and 0 where DIDR0 turned the pin's
    // input buffer off.
    static uint8_t ReadPinb(avr_t* avr, avr_io_addr_t addr, void* param)
    {
        auto* self = static_cast<Glue*>(param);
        if (self->pinRead) self->pinRead(avr, addr, self->pinParam);   // simavr's read, for its notifications
        const bool synchronizing = self->levelsChangedAt != ~std::uint64_t{0} && avr->cycle <= self->levelsChangedAt + 1;
        std::uint8_t v = synchronizing ? self->levelsBefore : self->PinLevels(avr, addr);
        v = static_cast<std::uint8_t>(v & ~(avr->data[kDidr0] & 0x3F));
        avr->data[addr] = v;
        return v;
    }

    // A one written to PINB toggles that PORTB bit. SBI and CBI reach the
    // register as a read-modify-write of the whole byte here, but on the
    // chip they write their own bit only: SBI a one to it (one pin
    // toggles), CBI nothing. The instruction is the one at PC, still being
    // executed.
    static void WritePinb(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param)
    {
        auto* self = static_cast<Glue*>(param);
        const auto pc = static_cast<std::size_t>(avr->pc);
        const int op = avr->flash[pc] | avr->flash[pc + 1] << 8;
        const bool thisRegister = ((op >> 3) & 0x1F) == AVR_DATA_TO_IO(addr);
        if ((op & 0xFF00) == 0x9A00 && thisRegister) v = static_cast<std::uint8_t>(1 << (op & 7));   // SBI
        if ((op & 0xFF00) == 0x9800 && thisRegister) v = 0;                                         // CBI
        if (self->pinWrite)
            self->pinWrite(avr, addr, v, self->pinWriteParam);
        else
            avr->data[addr] = v;
    }

    // The ATtiny13's OSCCAL has seven bits (bit 7 reads 0); others eight.
    static void WriteOsccal(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param)
    {
        auto* self = static_cast<Glue*>(param);
        avr->data[addr] = static_cast<std::uint8_t>(v & self->osccalMask);
        self->changed = true;
    }

    // CLKPR: CLKPCE alone opens four cycles in which CLKPS may be written
    // (with CLKPCE 0); any other write is ignored.
    std::uint64_t clkpceUntil = 0;
    static void WriteClkpr(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param)
    {
        auto* self = static_cast<Glue*>(param);
        const bool open = (avr->data[addr] & 0x80) && avr->cycle <= self->clkpceUntil;
        if (v == 0x80) {
            avr->data[addr] = static_cast<std::uint8_t>(0x80 | (avr->data[addr] & 0x0F));
            self->clkpceUntil = avr->cycle + 4;
        } else if (open && !(v & 0x80)) {
            avr->data[addr] = static_cast<std::uint8_t>(v & 0x0F);
            self->core->division_ = std::min(v & 0x0F, 8);
            if (self->core->onClockDivision) self->core->onClockDivision(self->core->division_);
            self->core->reclocked_ = true;
        }
    }
    static uint8_t ReadClkpr(avr_t* avr, avr_io_addr_t addr, void* param)
    {
        auto* self = static_cast<Glue*>(param);
        if (avr->cycle > self->clkpceUntil) avr->data[addr] &= 0x0F;   // CLKPCE ends
        return avr->data[addr];
    }

    // EEPROM: EEMPE opens four cycles for EEPE; the write then takes 3.4 ms
    // (erase and write) or 1.8 ms (EEPM 01 erase only, 10 write only),
    // EEPE reading 1 meanwhile; EERE reads at once unless a write is busy.
    std::uint64_t eempeUntil = 0, eepromBusyUntil = 0;
    static void WriteEecr(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param)
    {
        auto* self = static_cast<Glue*>(param);
        const bool busy = avr->cycle < self->eepromBusyUntil;
        std::uint8_t keep = avr->data[addr];
        const bool armed = (keep & kEempe) && avr->cycle <= self->eempeUntil;
        // EEPM may change only while no write runs; EERIE always.
        std::uint8_t next = static_cast<std::uint8_t>((keep & (kEepm | kEepe | kEempe)) | (v & 0x08));
        if (!busy) next = static_cast<std::uint8_t>((next & ~kEepm) | (v & kEepm));
        if ((v & kEempe) && !(v & kEepe)) {
            next |= kEempe;
            self->eempeUntil = avr->cycle + 4;
        }
        std::uint8_t* ee = const_cast<std::uint8_t*>(self->core->Eeprom());
        const int address = self->eepromBytes > 256 ? avr->data[kEearh] << 8 | avr->data[kEearl] : avr->data[kEearl];
        const int at = address & (self->eepromBytes - 1);
        if ((v & kEepe) && armed && !busy && ee) {
            const int mode = (next & kEepm) >> 4;
            if (mode != 3) {
                std::uint8_t& cell = ee[at];
                cell = mode == 1 ? 0xFF : mode == 2 ? static_cast<std::uint8_t>(cell & avr->data[kEedr])
                                                    : avr->data[kEedr];
                const double ms = mode == 0 ? kEepromMs : kEepromSplitMs;
                self->eepromBusyUntil = avr->cycle + static_cast<std::uint64_t>(std::llround(ms * self->hz / 1000.0));
                next |= kEepe;
            }
            next &= static_cast<std::uint8_t>(~kEempe);
        }
        if ((v & kEere) && !busy && ee) avr->data[kEedr] = ee[at];
        avr->data[addr] = next;
        if (avr->cycle < self->eepromBusyUntil) {
            avr_cycle_timer_cancel(avr, &Glue::EepromDone, self);
            avr_cycle_timer_register(avr, self->eepromBusyUntil - avr->cycle, &Glue::EepromDone, self);
        }
        if (!(next & kEerie)) avr_clear_interrupt(avr, &EepromOf(avr).ready);
        self->EepromReady(avr);
    }
    // EE_RDY: interrupts again and again while EERIE is set and no write
    // runs (simavr's vector, raised here).
    static avr_cycle_count_t EepromDone(avr_t* avr, avr_cycle_count_t, void* param)
    {
        static_cast<Glue*>(param)->EepromReady(avr);
        return 0;
    }
    void EepromReady(avr_t* avr)
    {
        if ((avr->data[kEecr] & kEerie) && avr->cycle >= eepromBusyUntil)
            avr_raise_interrupt(avr, &EepromOf(avr).ready);
    }
    static void EepromReturn(avr_irq_t*, uint32_t value, void* param)
    {
        auto* self = static_cast<Glue*>(param);
        if (value == 0) self->EepromReady(self->core->avr_);
    }
    static uint8_t ReadEecr(avr_t* avr, avr_io_addr_t addr, void* param)
    {
        auto* self = static_cast<Glue*>(param);
        if (avr->cycle >= self->eepromBusyUntil) avr->data[addr] &= static_cast<std::uint8_t>(~kEepe);
        if (avr->cycle > self->eempeUntil) avr->data[addr] &= static_cast<std::uint8_t>(~kEempe);
        return avr->data[addr];
    }
};

AvrCore::AvrCore(const ChipMemory& memory, std::uint8_t osccal, double hz, std::uint8_t mcusr)
    : glue_(std::make_unique<Glue>())
{
    const Part& part = memory.GetPart();
    if (!MakeCore(part)) return;
    const CoreLayout& layout = *LayoutOf(part);
    avr_->frequency = static_cast<uint32_t>(std::lround(hz));
    avr_->log = 0;
    avr_->sleep = NoSleep;   // sleeping skips cycles, never wall time
    avr_->vcc = avr_->avcc = 5100;
    std::memcpy(avr_->flash, memory.flash.data(), memory.flash.size());
    avr_eeprom_desc_t ee{};
    ee.ee = const_cast<std::uint8_t*>(memory.eeprom.data());
    ee.offset = 0;
    ee.size = static_cast<uint32_t>(memory.eeprom.size());
    avr_ioctl(avr_, AVR_IOCTL_EEPROM_SET, &ee);
    glue_->osccalMask = static_cast<std::uint8_t>((1 << layout.osccalBits) - 1);
    avr_->data[kOsccal] = static_cast<std::uint8_t>(osccal & glue_->osccalMask);
    avr_->data[kMcusr] = mcusr;
    // CLKPR after reset: divide by 8 while CKDIV8 is programmed.
    const Fuses fuses = memory.FuseValues();
    avr_->data[kClkpr] = Programmed(part, "CKDIV8", fuses) ? 3 : 0;
    division_ = avr_->data[kClkpr];
    wakeClocks_ = WakeUpClocks(part, fuses);
    // What a wild stack pointer or store writes beyond the SRAM goes
    // nowhere (kRoom); on the ATtiny13 the stack pointer has 8 bits (there
    // is no SPH): it wraps at 0 as on the chip.
    glue_->dataEnd = avr_->ramend;
    avr_->ramend = 0xFFFF;
    if (!layout.stackPointerHigh) avr_->data[kSph] = 0;

    glue_->core = this;
    glue_->hz = hz;
    glue_->flashBytes = part.flashBytes;
    glue_->pageBytes = part.flashPageBytes;
    glue_->eepromBytes = part.eepromBytes;
    glue_->selfProgramming = Programmed(part, "SELFPRGEN", fuses);
    glue_->buffer.assign(static_cast<std::size_t>(part.flashPageBytes), 0xFF);
    glue_->io.kind = "korva-spm";
    glue_->io.ioctl = &Glue::Ioctl;
    avr_register_io(avr_, &glue_->io);   // first in simavr's list: it answers SPM
    HookRegisters(layout);
    AddPeripherals(layout, Programmed(part, "WDTON", fuses), FieldValue(part, "CKSEL", fuses));
    WatchRegisters(layout);
    // Last: it calls the readers and writers every unit has put in place.
    unmodelled_ = std::make_unique<UnmodelledWatch>(avr_, part.family, [this](const UnmodelledUse& use) {
        if (onUnmodelled) onUnmodelled(use);
    });
    t0Level_ = (glue_->PinLevels(avr_, kPinb) >> 2) & 1;
    glue_->MapLacking();

    avr_irq_register_notify(EepromOf(avr_).ready.irq + AVR_INT_IRQ_RUNNING, &Glue::EepromReturn, glue_.get());

    pb1Irq_ = avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ('B'), 1);
    SetExternal();
    lastOsccal_ = osccal;
}

bool AvrCore::MakeCore(const Part& part)
{
    avr_ = avr_make_mcu_by_name(std::string(part.simavrCore).c_str());
    problem_ = RowMismatch(part, avr_);
    if (!problem_.empty()) {
        std::free(avr_);   // made, not initialised: nothing else to free
        avr_ = nullptr;
        return false;
    }
    avr_init(avr_);   // registers simavr's modules, which the layout is checked against
    problem_ = LayoutMismatch(*LayoutOf(part), avr_);
    auto* data = static_cast<std::uint8_t*>(std::calloc(kRoom, 1));
    auto* flash = static_cast<std::uint8_t*>(std::malloc(kRoom));
    if ((!data || !flash) && problem_.empty()) problem_ = "no memory for its core";
    if (!problem_.empty()) {
        std::free(data);
        std::free(flash);
        avr_terminate(avr_);
        std::free(avr_);
        avr_ = nullptr;
        return false;
    }
    std::memcpy(data, avr_->data, avr_->ramend + 1);
    std::free(avr_->data);
    avr_->data = data;
    std::memset(flash, 0xFF, kRoom);
    std::free(avr_->flash);
    avr_->flash = flash;
    return true;
}

void AvrCore::HookRegisters(const CoreLayout& layout)
{
    const avr_io_addr_t pin = AVR_DATA_TO_IO(kPinb);
    glue_->pinRead = avr_->io[pin].r.c;
    glue_->pinParam = avr_->io[pin].r.param;
    avr_->io[pin].r.c = &Glue::ReadPinb;
    avr_->io[pin].r.param = glue_.get();
    glue_->pinWrite = avr_->io[pin].w.c;
    glue_->pinWriteParam = avr_->io[pin].w.param;
    avr_->io[pin].w.c = &Glue::WritePinb;
    avr_->io[pin].w.param = glue_.get();
    const auto hook = [this](int addr, avr_io_write_t w, avr_io_read_t r) {
        const avr_io_addr_t io = AVR_DATA_TO_IO(addr);
        avr_->io[io].w.c = w;
        avr_->io[io].w.param = glue_.get();
        if (r) {
            avr_->io[io].r.c = r;
            avr_->io[io].r.param = glue_.get();
        }
    };
    hook(kOsccal, &Glue::WriteOsccal, nullptr);
    hook(kClkpr, &Glue::WriteClkpr, &Glue::ReadClkpr);
    hook(kEecr, &Glue::WriteEecr, &Glue::ReadEecr);
    if (!layout.stackPointerHigh) hook(kSph, &IgnoreWrite, nullptr);
}

void AvrCore::WatchRegisters(const CoreLayout& layout)
{
    // After our peripherals took theirs: the watch calls the writer before.
    const Timer0Registers& t = *layout.timer0;
    const int watched[] = {kPortb, kDdrb, kPinb, t.tccr0a, t.ocr0a, t.ocr0b, kMcucr};
    for (std::size_t i = 0; i < std::size(watched); ++i) {
        const avr_io_addr_t io = AVR_DATA_TO_IO(watched[i]);
        glue_->chained[i] = {glue_.get(), avr_->io[io].w.c, avr_->io[io].w.param};
        avr_->io[io].w.c = &Glue::WriteWatched;
        avr_->io[io].w.param = &glue_->chained[i];
    }
}

void AvrCore::AddPeripherals(const CoreLayout& layout, bool watchdogAlwaysOn, int cksel)
{
    timer_ = std::make_unique<Timer0>(avr_, *layout.timer0, [g = glue_.get()] { g->changed = true; });
    if (layout.timer1)   // after timer0: it takes TIMSK and TIFR on to timer0's writer
        timer1_ = std::make_unique<Timer1>(
            avr_, *layout.timer1, cksel, [g = glue_.get()] { return g->hz; }, [g = glue_.get()] { g->changed = true; });
    int0_ = std::make_unique<Int0>(avr_, layout.int0Pin);
    watchdog_ = std::make_unique<Watchdog>(
        avr_, layout.wdtVector, watchdogAlwaysOn, [g = glue_.get()] { return g->hz; }, [this] {
            watchdogReset_ = true;
            reclocked_ = true;   // ends RunUntil
        });
    // After timer0 and INT0: their flags trigger the ADC.
    adc_ = std::make_unique<Adc>(
        avr_, layout.adc, *layout.timer0,
        Adc::Inputs{[this](int channel, std::uint64_t cycle) { return adcVolts ? adcVolts(channel, cycle) : 0.0; },
                    [this] { return PinLevels(); }});
    if (layout.usi) {
        Glue* g = glue_.get();
        usi_ = std::make_unique<Usi>(
            avr_, [g] { return g->PinLevels(g->core->avr_, kPinb); }, [g] { g->changed = true; });
        timer_->onCompareA = [u = usi_.get()] { u->CompareMatch(); };
    }
}

AvrCore::~AvrCore()
{
    if (!avr_) return;
    avr_irq_unregister_notify(EepromOf(avr_).ready.irq + AVR_INT_IRQ_RUNNING, &Glue::EepromReturn, glue_.get());
    avr_cycle_timer_cancel(avr_, &Glue::EepromDone, glue_.get());
    adc_.reset();   // first: it listens to timer0's and INT0's flags
    usi_.reset();
    int0_.reset();
    timer1_.reset();
    timer_.reset();
    avr_terminate(avr_);
    watchdog_.reset();   // after: its module stays in simavr's list until then
    // avr_terminate frees what the core holds, not the core itself (made
    // by malloc in avr_core_allocate): each start of the chip would leak it.
    std::free(avr_);
    avr_ = nullptr;
}

std::uint64_t AvrCore::Cycle() const { return avr_ ? avr_->cycle : 0; }

bool AvrCore::RunUntil(std::uint64_t cycle)
{
    if (!avr_) return false;
    if (avr_->cycle >= cycle || watchdogReset_ || halted_ != Halt::None) return true;
    if (asleepForGood_) {
        avr_->cycle = cycle;   // nothing can wake it but a reset
        return true;
    }
    // A timer at the goal: a sleeping core wakes there at the latest.
    avr_cycle_timer_register(avr_, cycle - avr_->cycle, NoTimer, this);
    avr_t* const avr = avr_;
    Glue* const glue = glue_.get();
    const std::uint8_t* const look = glue->look.data();
    bool alive = true;
    // Steps and watchpoints look after every instruction: decided once, so
    // that the plain run pays nothing for them.
    const bool looking = haltAfterOne_ || !watches_.empty();
    while (avr->cycle < cycle) {
        // The one look per instruction; what it finds is rare. A core woken
        // from outside (an input's interrupt) serves the interrupt first.
        std::uint8_t word = 0;
        if (avr->state == cpu_Running && !asleep_) [[likely]] {
            word = look[(avr->pc >> 1) & (Glue::kWords - 1)];
            if (word && Looked(word)) [[unlikely]] {
                if (halted_ != Halt::None) break;   // a breakpoint
                if (haltAfterOne_) {
                    halted_ = Halt::Step;   // a skipped instruction was the step
                    break;
                }
                continue;
            }
        }
        const int state = Step(word);
        if (state != cpu_Running || asleep_) [[unlikely]] {
            if (state == cpu_Done && avr->sreg[S_I] == 0) {
                // simavr ends a sleep with interrupts off; the chip sleeps on.
                asleepForGood_ = true;
                avr->state = cpu_Sleeping;
                avr->cycle = cycle;
                break;
            }
            if (state == cpu_Done || state == cpu_Crashed) {
                alive = false;
                break;
            }
            if ((avr->state == cpu_Sleeping) != asleep_) SleepChanged();
        }
        if (glue->changed || reclocked_) [[unlikely]] {
            if (glue->changed) {
                // PORTB, DDRB, PINB, TCCR0A, OCR0A or OSCCAL written.
                glue->changed = false;
                if (adc_) adc_->PinsChanged();
                if (onPortChange) onPortChange();
                const std::uint8_t portb = avr->data[kPortb], ddrb = avr->data[kDdrb];
                if (portb != lastPortb_ || ddrb != lastDdrb_) {
                    lastPortb_ = portb;
                    lastDdrb_ = ddrb;
                    if (haltOnPort_) halted_ = Halt::PortChange;
                }
                const std::uint8_t osc = avr->data[kOsccal];
                if (osc != lastOsccal_) {
                    lastOsccal_ = osc;
                    if (onOsccal) onOsccal(osc);
                    reclocked_ = true;
                }
            }
            if (reclocked_) {
                // The goal was counted at the old clock: the owner counts anew.
                reclocked_ = false;
                break;
            }
            if (halted_ != Halt::None) break;
        }
        if (looking) [[unlikely]] {
            if (!watches_.empty()) CheckWatches();
            if (haltAfterOne_ && halted_ == Halt::None) halted_ = Halt::Step;
            if (halted_ != Halt::None) break;
        }
    }
    reclocked_ = false;   // a halt may end the loop first; the owner recounts either way
    avr_cycle_timer_cancel(avr_, NoTimer, this);
    return alive;
}

int AvrCore::Step(std::uint8_t look)
{
    avr_t* avr = avr_;
    // A core asleep after the last step that an interrupt has woken (here
    // or from outside) serves it before the instruction after SLEEP.
    const bool slept = asleep_;
    avr_flashaddr_t pc = avr->pc;
    if (avr->state == cpu_Running && !slept) {
        pc = avr_run_one(avr);
        // I was just set (SEI, RETI, SREG): simavr would run two instructions
        // before a pending interrupt; the chip runs one. After RETI also
        // when I was set already (a handler that enabled interrupts).
        if (avr->interrupt_state < -1 || (look == Glue::kRetiWord && avr->sreg[S_I])) avr->interrupt_state = -1;
        // SLEEP just executed: the units that stop in its mode stop now,
        // before the cycles jump to the next timer.
        if (avr->state == cpu_Sleeping && !asleep_) [[unlikely]]
            SleepChanged();
    }
    const avr_cycle_count_t sleep = avr_cycle_timer_process(avr);
    avr->pc = pc;
    if (avr->state == cpu_Sleeping) {
        if (!avr->sreg[S_I]) {
            avr->state = cpu_Done;
            return cpu_Done;
        }
        avr->cycle += sleep;   // to the next timer exactly (simavr: one cycle beyond)
    }
    if ((avr->state == cpu_Running || avr->state == cpu_Sleeping) && avr->interrupt_state && avr->sreg[S_I]) {
        avr_service_interrupts(avr);
        // Served (it clears I): the response takes 4 cycles, 4 more from
        // sleep, after the oscillator's start-up from power-down (SM 10; in
        // the CPU's cycles, whole ones).
        if (!avr->sreg[S_I]) {
            avr->cycle += slept ? 2 * kInterruptCycles : kInterruptCycles;
            if (slept && ((avr->data[kMcucr] >> 3) & 3) == 2)
                avr->cycle += static_cast<avr_cycle_count_t>((wakeClocks_ + (1 << division_) - 1) >> division_);
        }
    }
    return avr->state;
}

bool AvrCore::Looked(std::uint8_t& word)
{
    if (word == Glue::kBeyondFlash) {
        // A return or jump beyond the flash: the chip's program counter (9
        // bits on the ATtiny13) wraps (simavr would stop).
        avr_->pc &= static_cast<avr_flashaddr_t>(glue_->flashBytes - 1);
        word = glue_->look[avr_->pc >> 1];
        if (!word) return false;
    }
    const bool breakpoint = (word & Glue::kBreakWord) != 0;
    if (breakpoint) {
        // Stops before it; once resumed here, the instruction executes.
        if (avr_->cycle != resumeCycle_) {
            halted_ = Halt::Breakpoint;
            return true;
        }
        word &= static_cast<std::uint8_t>(~Glue::kBreakWord);
    }
    // A delay loop is counted at once only where nothing looks at its
    // turns (a single step, a watchpoint; one with a breakpoint in it is
    // no longer marked).
    if (word == Glue::kDelayLoop && !haltAfterOne_ && watches_.empty()) SkipDelayLoop();
    if (word == Glue::kSleepWord) BeforeSleep();
    if (word != Glue::kLackingWord) return false;
    // Not executed: the chip has no such instruction.
    const std::uint16_t op = static_cast<std::uint16_t>(avr_->flash[avr_->pc] | avr_->flash[avr_->pc + 1] << 8);
    if (onLacking) onLacking(static_cast<std::uint16_t>(avr_->pc), op);
    avr_->pc = (avr_->pc + 2) & static_cast<avr_flashaddr_t>(glue_->flashBytes - 1);
    avr_->cycle += 1;
    return true;
}

void AvrCore::SkipDelayLoop()
{
    // The turns of a delay loop before simavr's next timer change nothing
    // but the counter and the cycle count: done here at once, all but the
    // last turn (simavr runs that one, and the loop's exit). A pending
    // interrupt is taken first, as between any two instructions.
    avr_t* const avr = avr_;
    if (avr->interrupt_state != 0 || !avr->cycle_timers.timer) return;
    const DelayLoop& loop = glue_->loops[avr->pc >> 1];
    const avr_cycle_count_t when = avr->cycle_timers.timer->when;
    if (when <= avr->cycle + loop.cycles) return;
    std::uint64_t counter = 0;
    for (int i = 0; i < loop.bytes; ++i) counter |= std::uint64_t{avr->data[loop.regs[static_cast<std::size_t>(i)]]} << (8 * i);
    const std::uint64_t range = std::uint64_t{1} << (8 * loop.bytes);
    const std::uint64_t turns = counter == 0 ? range : counter;   // still to run
    // No instruction of the skipped turns may end at or after the timer.
    const std::uint64_t skip = std::min<std::uint64_t>(turns - 1, (when - 1 - avr->cycle) / loop.cycles);
    if (skip == 0) return;
    counter = (counter + range - skip) & (range - 1);
    for (int i = 0; i < loop.bytes; ++i)
        avr->data[loop.regs[static_cast<std::size_t>(i)]] = static_cast<std::uint8_t>(counter >> (8 * i));
    avr->cycle += skip * loop.cycles;
}

void AvrCore::SleepChanged()
{
    // Power-down (SM 10) and ADC noise reduction (SM 01) stop our timer0
    // and timer1.
    asleep_ = !asleep_;
    const int mode = (avr_->data[kMcucr] >> 3) & 3;
    if (timer_ && asleep_ && (mode == 1 || mode == 2)) timer_->Halt(avr_->cycle);
    if (timer_ && !asleep_) timer_->Resume(avr_->cycle);
    if (timer1_ && asleep_ && (mode == 1 || mode == 2)) timer1_->Halt(avr_->cycle);
    if (timer1_ && !asleep_) timer1_->Resume(avr_->cycle);
}

void AvrCore::BeforeSleep()
{
    // Entering ADC noise reduction (SE set, SM 01) with the ADC on starts a
    // conversion, as if ADSC were written; its interrupt wakes the chip.
    const std::uint8_t mcucr = avr_->data[kMcucr];
    const std::uint8_t adcsra = avr_->data[kAdcsra];
    if (!(mcucr & 0x20) || ((mcucr >> 3) & 3) != 1 || !(adcsra & kAden) || (adcsra & kAdsc)) return;
    const avr_io_addr_t io = AVR_DATA_TO_IO(kAdcsra);
    if (avr_->io[io].w.c) avr_->io[io].w.c(avr_, kAdcsra, adcsra | kAdsc, avr_->io[io].w.param);
}

void AvrCore::SetInput(int pin, bool level)
{
    const std::uint8_t bit = static_cast<std::uint8_t>(1 << pin);
    inputs_ = static_cast<std::uint8_t>(level ? inputs_ | bit : inputs_ & ~bit);
    if (!avr_) return;
    SetExternal();
    avr_raise_irq(avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ('B'), pin), level ? 1 : 0);
    CheckT0();
    if (adc_) adc_->PinsChanged();
}

void AvrCore::SetExternal()
{
    // PB1 without its pull-up is held low by the PC's CTS and RXD inputs
    // (through 1k), whatever simavr's port last saw on it.
    avr_ioport_external_t ext{};
    ext.name = 'B';
    ext.mask = static_cast<std::uint8_t>(kDriven | (pb1Held_ ? 0x02 : 0));
    ext.value = static_cast<std::uint8_t>(inputs_ & kDriven);
    avr_ioctl(avr_, AVR_IOCTL_IOPORT_SET_EXTERNAL('B'), &ext);
}

void AvrCore::PullUpOfPb1()
{
    const bool held = !(avr_->data[kPortb] & 0x02) || (avr_->data[kMcucr] & kPud);
    if (held != pb1Held_) {
        pb1Held_ = held;
        SetExternal();
    }
    // An input: the level its pull-up or the board gives (simavr's port
    // looks at PORTB only, and at the mask only when PORTB or DDRB is written).
    if (!(avr_->data[kDdrb] & 0x02)) avr_raise_irq(pb1Irq_, held ? 0 : 1);
}

void AvrCore::CheckT0()
{
    if (!avr_ || !timer_) return;
    const std::uint8_t levels = glue_->PinLevels(avr_, kPinb);
    if (usi_) usi_->Pins(levels);   // USCK on PB2 too
    const bool level = (levels >> 2) & 1;
    if (level == t0Level_) return;
    t0Level_ = level;
    timer_->T0Edge(level);
}

void AvrCore::SetHz(double hz)
{
    glue_->hz = hz;
    if (avr_) avr_->frequency = static_cast<uint32_t>(std::lround(hz));
    if (timer1_) timer1_->ClockChanged();
}

std::uint8_t AvrCore::Mcusr() const { return avr_ ? avr_->data[kMcusr] : 0; }

std::uint8_t AvrCore::Portb() const { return avr_ ? avr_->data[kPortb] : 0; }
std::uint8_t AvrCore::Ddrb() const { return avr_ ? avr_->data[kDdrb] : 0; }
std::uint16_t AvrCore::Pc() const { return avr_ ? static_cast<std::uint16_t>(avr_->pc) : 0; }

std::uint8_t AvrCore::PeekIo(int address) const
{
    if (!avr_ || address < 0x20 || address > 0x5F) return 0;
    if (address == 0x5F) return Sreg();
    if (timer_ && address == timer_->Registers().tcnt0) return timer_->Peek(avr_->cycle);
    std::uint8_t v = avr_->data[address];
    if (timer1_ && timer1_->Peek(address, avr_->cycle, v)) return v;
    if (address == kPinb) {
        // As ReadPinb gives it, past the synchronizer's cycle.
        v = glue_->Shaped(avr_, Glue::RawPins(avr_));
        return static_cast<std::uint8_t>(v & ~(avr_->data[kDidr0] & 0x3F));
    }
    if (address == kEecr) {
        if (avr_->cycle >= glue_->eepromBusyUntil) v &= static_cast<std::uint8_t>(~kEepe);
        if (avr_->cycle > glue_->eempeUntil) v &= static_cast<std::uint8_t>(~kEempe);
    }
    if (address == kClkpr && avr_->cycle > glue_->clkpceUntil) v &= 0x0F;
    return v;
}

std::uint8_t AvrCore::Sreg() const
{
    if (!avr_) return 0;
    std::uint8_t v = 0;
    for (int i = 0; i < 8; ++i)
        if (avr_->sreg[i]) v |= static_cast<std::uint8_t>(1 << i);
    return v;
}

std::uint16_t AvrCore::Sp() const
{
    if (!avr_) return 0;
    return static_cast<std::uint16_t>(avr_->data[0x5D] | avr_->data[kSph] << 8);
}
bool AvrCore::Sleeping() const { return avr_ && avr_->state == cpu_Sleeping; }

std::uint64_t AvrCore::QuietUntil() const
{
    if (!avr_) return 0;
    if (avr_->interrupt_state != 0) return avr_->cycle;
    if (avr_->state == cpu_Sleeping) return ~std::uint64_t{0};
    const std::size_t w = (avr_->pc >> 1) & (Glue::kWords - 1);
    if (avr_->state != cpu_Running || w >= glue_->loops.size() || glue_->loops[w].bytes == 0) return avr_->cycle;
    const DelayLoop& loop = glue_->loops[w];
    std::uint64_t counter = 0;
    for (int i = 0; i < loop.bytes; ++i) counter |= std::uint64_t{avr_->data[loop.regs[static_cast<std::size_t>(i)]]} << (8 * i);
    const std::uint64_t range = std::uint64_t{1} << (8 * loop.bytes);
    // The turns left after this one: at the first word, the counter less
    // this turn's one; inside a turn, the counter as its instructions
    // leave it (an SBCI still to come takes the borrow from its byte).
    const bool last = w + 1 >= glue_->loops.size() || glue_->loops[w + 1].bytes == 0 || glue_->loops[w + 1].at == 0;
    std::uint64_t after = 0;
    if (loop.at == 0)
        after = (counter + range - 1) & (range - 1);
    else if (last)
        after = counter;   // at the BRNE
    else
        after = (counter + range - (avr_->sreg[S_C] ? std::uint64_t{1} << (8 * loop.at) : 0)) & (range - 1);
    if (after == 0) return avr_->cycle;   // this turn is the last
    return avr_->cycle + (after - 1) * loop.cycles;
}

std::uint64_t AvrCore::NextTimerCycle() const
{
    if (!avr_ || !avr_->cycle_timers.timer) return ~std::uint64_t{0};
    return avr_->cycle_timers.timer->when;   // the list is kept in time order
}
std::uint8_t AvrCore::Ocr0a() const { return avr_ && timer_ ? avr_->data[timer_->Registers().ocr0a] : 0; }

bool AvrCore::PwmOnPb0() const { return timer_ && timer_->Pwm(0); }


std::uint8_t AvrCore::Compare() const
{
    if (!timer_) return 0;
    const std::uint8_t ddr = avr_->data[kDdrb];
    const std::uint8_t timer1 = timer1_ ? timer1_->Pins() : 0;
    const std::uint8_t usi = usi_ ? usi_->Drives() : 0;
    return static_cast<std::uint8_t>(((timer_->Connected(0) ? 1 : 0) | (timer_->Connected(1) ? 2 : 0) | timer1 | usi) &
                                     ddr);
}

std::uint8_t AvrCore::CompareLevels() const
{
    if (!timer_) return 0;
    const std::uint8_t timer0 = static_cast<std::uint8_t>(((timer_->Connected(0) && timer_->Oc(0)) ? 1 : 0) |
                                                          ((timer_->Connected(1) && timer_->Oc(1)) ? 2 : 0));
    const std::uint8_t timer1 = timer1_ ? timer1_->Levels() : 0;
    const std::uint8_t timers = static_cast<std::uint8_t>(timer0 | timer1);
    const std::uint8_t usi = usi_ ? usi_->Drives() : 0;   // DO before OC0B on PB1, SDA before OC0A
    const std::uint8_t levels = usi ? static_cast<std::uint8_t>((timers & ~usi) | usi_->Levels(inputs_)) : timers;
    return static_cast<std::uint8_t>(levels & Compare());
}

std::uint8_t AvrCore::PinLevels() const
{
    if (!avr_) return 0;
    const std::uint8_t ddr = avr_->data[kDdrb], port = avr_->data[kPortb];
    std::uint8_t levels = static_cast<std::uint8_t>(((port & ddr) | (inputs_ & ~ddr)) & kPinMask);
    if (!(ddr & 0x02)) levels &= ~0x02;   // PB1 as an input: CTS sees low
    // Timer0's outputs OC0A (PB0) and OC0B (PB1) where COM0x connects them.
    levels = static_cast<std::uint8_t>((levels & ~Compare()) | CompareLevels());
    return levels;
}

void AvrCore::SetBreakpoint(int address, bool on)
{
    address &= ~1;
    if (address < 0 || address >= glue_->flashBytes) return;   // beyond the flash: never reached
    const auto at = std::find(breakpoints_.begin(), breakpoints_.end(), address);
    if (on && at == breakpoints_.end()) breakpoints_.push_back(address);
    if (!on && at != breakpoints_.end()) breakpoints_.erase(at);
    if (avr_) glue_->MapLacking();
}

void AvrCore::SetWatch(int address, bool on)
{
    const auto at = std::find_if(watches_.begin(), watches_.end(), [&](const Watch& w) { return w.address == address; });
    if (on && at == watches_.end()) watches_.push_back({address, DataByte(address)});
    if (!on && at != watches_.end()) watches_.erase(at);
}

void AvrCore::CheckWatches()
{
    for (Watch& w : watches_) {
        const std::uint8_t now = DataByte(w.address);
        if (now == w.value) continue;
        w.value = now;
        if (halted_ == Halt::None) {
            halted_ = Halt::Watch;
            watchHit_ = w.address;
        }
    }
}

void AvrCore::Resume()
{
    halted_ = Halt::None;
    resumeCycle_ = Cycle();
}

int AvrCore::DataBytes() const { return avr_ ? static_cast<int>(glue_->dataEnd) + 1 : 0; }

std::uint8_t AvrCore::DataByte(int address) const
{
    if (!avr_ || address < 0 || address >= DataBytes()) return 0;
    if (address == R_SREG) {
        std::uint8_t sreg = 0;
        for (int i = 0; i < 8; ++i)
            if (avr_->sreg[i]) sreg = static_cast<std::uint8_t>(sreg | 1 << i);
        return sreg;
    }
    return avr_->data[address];
}

void AvrCore::SetDataByte(int address, std::uint8_t value)
{
    if (!avr_ || address < 0 || address >= DataBytes()) return;
    if (address == R_SREG)
        for (int i = 0; i < 8; ++i) avr_->sreg[i] = (value >> i) & 1;
    avr_->data[address] = value;
}


void AvrCore::SetSp(std::uint16_t sp)
{
    SetDataByte(R_SPL, static_cast<std::uint8_t>(sp));
    SetDataByte(R_SPH, static_cast<std::uint8_t>(sp >> 8));
}

void AvrCore::SetPc(std::uint16_t pc)
{
    if (avr_) avr_->pc = static_cast<avr_flashaddr_t>(pc & (glue_->flashBytes - 1) & ~1);
}

const std::uint8_t* AvrCore::Flash() const { return avr_ ? avr_->flash : nullptr; }

const std::uint8_t* AvrCore::Eeprom() const
{
    if (!avr_) return nullptr;
    if (eeprom_) return eeprom_;   // simavr's buffer lives as long as its core
    avr_eeprom_desc_t ee{};
    ee.offset = 0;
    ee.size = static_cast<uint32_t>(glue_->eepromBytes);
    avr_ioctl(avr_, AVR_IOCTL_EEPROM_GET, &ee);   // simavr answers -1 either way
    eeprom_ = ee.ee;
    return ee.ee;
}

int AvrCore::EepromBytes() const { return avr_ ? glue_->eepromBytes : 0; }

std::string AvrCore::CoreProblem(const Part& part)
{
    return AvrCore(ChipMemory(part), 0, 1e6, 0).Problem();
}
