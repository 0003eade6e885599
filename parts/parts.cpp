#include "parts/part.h"

#include <algorithm>

namespace {

constexpr FuseField kTiny13Fields[] = {
    {FuseByte::Low, 0x80, "SPIEN", "serielle Programmierung erlaubt"},
    {FuseByte::Low, 0x40, "EESAVE", "EEPROM bleibt beim Löschen erhalten"},
    {FuseByte::Low, 0x20, "WDTON", "Watchdog immer an"},
    {FuseByte::Low, 0x10, "CKDIV8", "Systemtakt durch 8 geteilt"},
    {FuseByte::Low, 0x0C, "SUT", "Anlaufzeit"},
    {FuseByte::Low, 0x03, "CKSEL", "Taktquelle"},
    {FuseByte::High, 0x10, "SELFPRGEN", "Selbstprogrammierung erlaubt"},
    {FuseByte::High, 0x08, "DWEN", "debugWIRE an"},
    {FuseByte::High, 0x06, "BODLEVEL", "Brown-out-Schwelle"},
    {FuseByte::High, 0x01, "RSTDISBL", "RES ist PB5, kein Reset-Pin"},
};

constexpr ClockSource kTiny13Clocks[] = {
    {0x1, 4.8e6, 1, "4,8 MHz intern"},
    {0x2, 9.6e6, 0, "9,6 MHz intern"},
    {0x3, 128e3, -1, "128 kHz Watchdog-Oszillator"},
};

// The internal oscillators' start-up after power-up or reset: 14 CK, 14 CK
// + 4 ms, 14 CK + 64 ms (SUT 11 is reserved: taken as the longest); from
// power-down 6 CK.
constexpr StartUp kInternalStartUps[] = {{0x0, 0, 14, 6}, {0x1, 4, 14, 6}, {0x2, 64, 14, 6}, {0x3, 64, 14, 6}};

constexpr FuseField kTinyX5Fields[] = {
    {FuseByte::Low, 0x80, "CKDIV8", "Systemtakt durch 8 geteilt"},
    {FuseByte::Low, 0x40, "CKOUT", "Takt an PB4 ausgeben"},
    {FuseByte::Low, 0x30, "SUT", "Anlaufzeit"},
    {FuseByte::Low, 0x0F, "CKSEL", "Taktquelle"},
    {FuseByte::High, 0x80, "RSTDISBL", "RES ist PB5, kein Reset-Pin"},
    {FuseByte::High, 0x40, "DWEN", "debugWIRE an"},
    {FuseByte::High, 0x20, "SPIEN", "serielle Programmierung erlaubt"},
    {FuseByte::High, 0x10, "WDTON", "Watchdog immer an"},
    {FuseByte::High, 0x08, "EESAVE", "EEPROM bleibt beim Löschen erhalten"},
    {FuseByte::High, 0x07, "BODLEVEL", "Brown-out-Schwelle"},
    {FuseByte::Extended, 0x01, "SELFPRGEN", "Selbstprogrammierung erlaubt"},
};

// The PLL and the ATtiny15 mode run from the trimmed 8 MHz oscillator.
constexpr ClockSource kTinyX5Clocks[] = {
    {0x1, 16e6, 0, "16 MHz PLL"},
    {0x2, 8e6, 0, "8 MHz intern"},
    {0x3, 6.4e6, 0, "6,4 MHz (ATtiny15-Modus)"},
    {0x4, 128e3, -1, "128 kHz Watchdog-Oszillator"},
};

constexpr Part TinyX5(std::string_view name, std::string_view id, std::string_view avrdude,
                      std::string_view core, std::uint8_t sig2, std::uint8_t sig3, int flash, int page,
                      int eeprom)
{
    return Part{name, id, avrdude, core, CoreFamily::TinyX5, {0x1E, sig2, sig3}, flash, page, eeprom, 4, 3,
                {0x62, 0xDF, 0xFF}, 1, {0x62, 0xFF}, 4.5, 4.0, 4.5, 9.0,
                kTinyX5Fields, kTinyX5Clocks, kInternalStartUps};
}

constexpr Part kParts[] = {
    {"ATtiny13", "attiny13", "t13", "attiny13", CoreFamily::Tiny13, {0x1E, 0x90, 0x07}, 1024, 32, 64, 4, 2,
     {0x6A, 0xFF, 0xFF}, 2, {0x52, 0x4A}, 4.5, 4.0, 4.5, 4.0,
     kTiny13Fields, kTiny13Clocks, kInternalStartUps},
    TinyX5("ATtiny25", "attiny25", "t25", "attiny25", 0x91, 0x08, 2048, 32, 128),
    TinyX5("ATtiny45", "attiny45", "t45", "attiny45", 0x92, 0x06, 4096, 64, 256),
    TinyX5("ATtiny85", "attiny85", "t85", "attiny85", 0x93, 0x0B, 8192, 64, 512),
};

// The field's bits shifted down to bit 0.
std::uint8_t Extract(std::uint8_t byte, std::uint8_t mask)
{
    std::uint8_t value = byte & mask;
    for (std::uint8_t m = mask; m && !(m & 1); m >>= 1) value >>= 1;
    return value;
}

}  // namespace

std::span<const Part> Parts() { return kParts; }

const Part& Attiny13() { return kParts[0]; }

const Part* PartBySignature(const std::array<std::uint8_t, 3>& signature)
{
    for (const Part& p : kParts)
        if (p.signature == signature) return &p;
    return nullptr;
}

const Part* PartByName(std::string_view name)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (const Part& p : kParts)
        if (std::ranges::equal(p.id, name, {}, {}, lower)) return &p;
    return nullptr;
}

const FuseField* FindField(const Part& part, std::string_view name)
{
    for (const FuseField& f : part.fuseFields)
        if (f.name == name) return &f;
    return nullptr;
}

std::uint8_t FieldValue(const Part& part, std::string_view name, const Fuses& fuses)
{
    const FuseField* f = FindField(part, name);
    if (!f || static_cast<int>(f->byte) >= part.fuseBytes) return 0xFF;
    return Extract(fuses[static_cast<int>(f->byte)], f->mask);
}

bool Programmed(const Part& part, std::string_view name, const Fuses& fuses)
{
    return FieldValue(part, name, fuses) == 0;
}

const ClockSource* ClockOf(const Part& part, const Fuses& fuses)
{
    const std::uint8_t cksel = FieldValue(part, "CKSEL", fuses);
    for (const ClockSource& c : part.clocks)
        if (c.cksel == cksel) return &c;
    return nullptr;
}

double SystemClockHz(const Part& part, const Fuses& fuses)
{
    const ClockSource* c = ClockOf(part, fuses);
    if (!c) return 0;
    return Programmed(part, "CKDIV8", fuses) ? c->hz / 8 : c->hz;
}

namespace {

const StartUp* StartUpOf(const Part& part, const Fuses& fuses)
{
    const std::uint8_t sut = FieldValue(part, "SUT", fuses);
    const StartUp* longest = nullptr;
    for (const StartUp& s : part.startUps) {
        if (s.sut == sut) return &s;
        if (!longest || s.ms > longest->ms) longest = &s;
    }
    return longest;
}

}  // namespace

double StartUpMs(const Part& part, const Fuses& fuses)
{
    const StartUp* s = StartUpOf(part, fuses);
    return s ? s->ms : 0;
}

int StartUpClocks(const Part& part, const Fuses& fuses)
{
    const StartUp* s = StartUpOf(part, fuses);
    return s ? s->clocks : 0;
}

int WakeUpClocks(const Part& part, const Fuses& fuses)
{
    const StartUp* s = StartUpOf(part, fuses);
    return s ? s->wakeClocks : 0;
}

bool SetFieldValue(const Part& part, std::string_view name, std::uint8_t value, Fuses& fuses)
{
    const FuseField* f = FindField(part, name);
    if (!f || static_cast<int>(f->byte) >= part.fuseBytes) return false;
    int shift = 0;
    while (!((f->mask >> shift) & 1)) ++shift;
    std::uint8_t& byte = fuses[static_cast<int>(f->byte)];
    byte = static_cast<std::uint8_t>((byte & ~f->mask) | ((value << shift) & f->mask));
    return true;
}
