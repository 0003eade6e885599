#include "board/unmodelled.h"

#include <algorithm>

namespace {

// Data addresses (I/O + 0x20).
constexpr UnmodelledUse kUses[] = {
    {CoreFamily::Tiny13, 0x4E, 0, "debugWIRE's data register DWDR is not modelled",
     "Das debugWIRE-Datenregister DWDR wird nicht nachgebildet"},
    {CoreFamily::TinyX5, 0x42, 0, "debugWIRE's data register DWDR is not modelled",
     "Das debugWIRE-Datenregister DWDR wird nicht nachgebildet"},
    {CoreFamily::Tiny13, 0x57, 0x08, "reading the fuse and lock bits by LPM (RFLB in SPMCSR) is not modelled",
     "Das Lesen der Fuse- und Lock-Bits per LPM (RFLB in SPMCSR) wird nicht nachgebildet"},
    {CoreFamily::TinyX5, 0x57, 0x28,
     "reading the fuse, lock and signature bytes by LPM (RFLB, RSIG in SPMCSR) is not modelled",
     "Das Lesen der Fuse-, Lock- und Signaturbytes per LPM (RFLB, RSIG in SPMCSR) wird nicht nachgebildet"},
    {CoreFamily::Tiny13, 0x48, 0x81, "timer0's prescaler reset and halt (TSM, PSR10 in GTCCR) are not modelled",
     "Rücksetzen und Anhalten des Timer0-Vorteilers (TSM, PSR10 in GTCCR) werden nicht nachgebildet"},
    {CoreFamily::TinyX5, 0x4C, 0x81, "timer0's prescaler reset and halt (TSM, PSR0 in GTCCR) are not modelled",
     "Rücksetzen und Anhalten des Timer0-Vorteilers (TSM, PSR0 in GTCCR) werden nicht nachgebildet"},
};

}  // namespace

std::span<const UnmodelledUse> UnmodelledUses() { return kUses; }

UnmodelledWatch::UnmodelledWatch(avr_t* avr, CoreFamily family, std::function<void(const UnmodelledUse&)> tell)
    : family_(family), tell_(std::move(tell)), told_(std::size(kUses), false)
{
    std::vector<avr_io_addr_t> addresses;
    for (const UnmodelledUse& u : kUses) {
        const auto at = static_cast<avr_io_addr_t>(u.address);
        if (u.family == family && std::find(addresses.begin(), addresses.end(), at) == addresses.end())
            addresses.push_back(at);
    }
    hooks_.reserve(addresses.size());
    for (const avr_io_addr_t at : addresses) {
        const avr_io_addr_t io = AVR_DATA_TO_IO(at);
        hooks_.push_back({this, at, avr->io[io].w.c, avr->io[io].w.param, avr->io[io].r.c, avr->io[io].r.param});
        avr->io[io].w.c = &UnmodelledWatch::Write;
        avr->io[io].w.param = &hooks_.back();
        avr->io[io].r.c = &UnmodelledWatch::Read;
        avr->io[io].r.param = &hooks_.back();
    }
}

void UnmodelledWatch::Write(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param)
{
    auto* h = static_cast<Hook*>(param);
    if (h->write)
        h->write(avr, addr, v, h->writeParam);
    else
        avr->data[addr] = v;
    h->watch->Touched(addr, true, v);
}

uint8_t UnmodelledWatch::Read(avr_t* avr, avr_io_addr_t addr, void* param)
{
    auto* h = static_cast<Hook*>(param);
    const uint8_t v = h->read ? h->read(avr, addr, h->readParam) : avr->data[addr];
    h->watch->Touched(addr, false, v);
    return v;
}

void UnmodelledWatch::Touched(avr_io_addr_t addr, bool written, std::uint8_t v)
{
    for (std::size_t i = 0; i < std::size(kUses); ++i) {
        const UnmodelledUse& u = kUses[i];
        if (told_[i] || u.family != family_ || u.address != static_cast<int>(addr)) continue;
        if (u.bits ? !(written && (v & u.bits)) : false) continue;
        told_[i] = true;
        if (tell_) tell_(u);
    }
}
