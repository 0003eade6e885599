#include "serial/serial_line.h"

#include "serial/com_ports.h"
#include "serial/system_port.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Everything the unit keeps between calls: one object, reached by the free
// functions below; ComScope swaps its seams.
struct ComContext {
    // Null at start and after CloseCom; also after a failed open. Both
    // leave every operation without effect.
    std::unique_ptr<PortBackend> port;
    long opens = 0;             // OpenCom calls so far: a scope closes what it opened
    bool dtr = false;           // as last set

    // The first failure on the open port since ClearComFault.
    bool fault = false;
    std::string faultReason;
    std::string faultOperation;
    int faultErrno = 0;

    // The last failed open.
    std::string lastError;
    int lastErrno = 0;

    PortOpener opener;           // empty: the platform's real port
    PortOpener virtualOpener;    // empty: no virtual board
    Clock* clock = nullptr;      // null: the real clock

    // Until TimeInit: 1 / 1.193182 MHz, the PC timer chip's rate, at which
    // the performance counter ran on many PCs.
    double msPerTick = 0.000838;
    std::int64_t startCount = 0;

    // The window's event pass (SetEventPass), when the last one ended on
    // the unit's clock, and whether one runs now.
    std::function<void()> eventPass;
    std::int64_t lastPass = 0;
    bool inPass = false;
};

ComContext& Com()
{
    static ComContext context;
    return context;
}

// Notes a failed operation; the first one since ClearComFault is kept.
void Note(const char* operation, PortStatus status)
{
    if (status == 0) return;
    ComContext& c = Com();
    if (!c.fault) {
        c.faultReason = c.port ? c.port->FaultReason() : std::string();
        c.faultOperation = operation;
        c.faultErrno = status;
    }
    c.fault = true;
}

// The baud rate of a mode text "COMn:rate,N,8,1"; 0 when it does not parse
// as that form.
long ModeBaud(const std::string& mode)
{
    const auto colon = mode.find(':');
    if (colon == std::string::npos) return 0;
    const auto comma = mode.find(',', colon);
    if (comma == std::string::npos || mode.substr(comma) != ",N,8,1") return 0;
    const std::string rate = mode.substr(colon + 1, comma - colon - 1);
    if (rate.empty() || rate.size() > 9) return 0;
    long baud = 0;
    for (char c : rate) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
        baud = baud * 10 + (c - '0');
    }
    return baud;
}

// kEventPassMs in the clock's ticks.
std::int64_t PassTicks(Clock& clock)
{
    return std::llround(kEventPassMs * static_cast<double>(clock.Frequency()) / 1000.0);
}

// Runs the event pass when one is installed, none runs and kEventPassMs
// passed since the last ended (or the clock was swapped since).
void OfferEventPass()
{
    ComContext& c = Com();
    if (!c.eventPass || c.inPass) return;
    Clock& clock = CurrentClock();
    const std::int64_t now = clock.Ticks();
    if (now >= c.lastPass && now - c.lastPass < PassTicks(clock)) return;
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(c.inPass);
    // A copy: the pass may install another one.
    const std::function<void()> pass = c.eventPass;
    pass();
    c.lastPass = CurrentClock().Ticks();
}

// The longest step a wait may take on the clock at once: kEventPassMs while
// a pass is installed, else all of it.
std::int64_t WaitStep(Clock& clock, std::int64_t ticks)
{
    return Com().eventPass ? std::min(ticks, PassTicks(clock)) : ticks;
}

}  // namespace

void SetEventPass(std::function<void()> pass)
{
    Com().eventPass = std::move(pass);
    Com().lastPass = CurrentClock().Ticks();
}

bool HasEventPass() { return static_cast<bool>(Com().eventPass); }

int ComNumber(const std::string& portName)
{
    if (portName.size() != 4) return 0;
    if (!(std::toupper(static_cast<unsigned char>(portName[0])) == 'C' &&
          std::toupper(static_cast<unsigned char>(portName[1])) == 'O' &&
          std::toupper(static_cast<unsigned char>(portName[2])) == 'M'))
        return 0;
    const char digit = portName[3];
    return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

std::string ComDeviceFor(const std::string& portName)
{
    const int n = ComNumber(portName);
    return n ? ComEntryFor(n).path : std::string();
}

int OpenCom(const std::string& mode)
{
    ComContext& c = Com();
    c.port.reset();
    ++c.opens;
    c.lastError.clear();
    c.lastErrno = 0;
    const std::string name = mode.substr(0, 4);
    const int n = ComNumber(name);
    // Looked up afresh: the device may have gone or come since the menu showed it.
    const ComEntry entry = n ? ComEntryFor(n) : ComEntry{};
    const std::string& device = entry.path;
    OpenError error;
    if (n == 0) {
        error.text = name + ": no such port";
    } else if (entry.source == ComEntry::Source::Console) {
        error.text = name + ": " + entry.device + " is the system console, never opened";
    } else if (device.empty()) {
        error.text = name + ": no serial device has this number";
    } else if (device == "virtual") {
        if (c.virtualOpener)
            c.port = c.virtualOpener(device, error);
        else
            error.text = name + ": the virtual board is not available";
    } else {
        c.port = c.opener ? c.opener(device, error) : OpenSystemPort(device, error);
    }
    int result = 0;
    if (c.port) {
        // Line control disabled: DTR and RTS are off after every open. A
        // pseudo-terminal has no modem lines and refuses this: no failure.
        static_cast<void>(c.port->SetDtr(false));
        c.dtr = false;
        static_cast<void>(c.port->SetRts(false));
        if (TraitsOf(c.port->Adapter()).rtsOnlyWithDtr) static_cast<void>(c.port->SetDtr(false));
        const long baud = ModeBaud(mode);
        const PortStatus status = baud > 0 ? c.port->Configure(baud) : EINVAL;
        result = status == 0 ? 1 : 0;
        // Only a rate the device refuses is "refused"; a device gone at
        // once (an adapter pulled out) says so.
        if (!result) {
            const std::string why = c.port->FaultReason();
            c.lastError = name + ": " +
                          (status == EINVAL ? std::string("baud rate refused") : why.empty() ? std::strerror(status) : why);
            c.lastErrno = status == EINVAL ? 0 : status;
        }
    } else {
        c.lastError = error.text;
        c.lastErrno = error.code;
    }
    SetTimeouts(10);
    return result;
}

void SetTimeouts(int ms)
{
    if (PortBackend* p = Com().port.get()) p->SetTimeouts(ms + 1, ms + 10);
}

void CloseCom() { Com().port.reset(); }

// Each operation below offers the event pass once it is done: the level or
// byte it set is then in force, and the pass only makes it last longer.

void SendByte(int value)
{
    if (PortBackend* p = Com().port.get()) Note("SendByte", p->Write(static_cast<std::uint8_t>(value)));
    OfferEventPass();
}

int ReadByte()
{
    PortBackend* p = Com().port.get();
    if (!p) return -1;
    int b = -1;
    const PortStatus status = p->Read(b);
    Note("ReadByte", status);
    OfferEventPass();
    return status == 0 ? b : -1;
}

void ClearBuffer()
{
    if (PortBackend* p = Com().port.get()) Note("ClearBuffer", p->Purge());
    OfferEventPass();
}

int InBufferCount()
{
    PortBackend* p = Com().port.get();
    if (!p) return 0;
    int n = 0;
    const PortStatus status = p->InQueue(n);
    Note("InBufferCount", status);
    OfferEventPass();
    return status == 0 ? n : 0;
}

void SetDtr(int on)
{
    if (PortBackend* p = Com().port.get()) {
        Com().dtr = on != 0;
        Note("SetDtr", p->SetDtr(on != 0));
    }
    OfferEventPass();
}

void SetRts(int on)
{
    if (PortBackend* p = Com().port.get()) {
        Note("SetRts", p->SetRts(on != 0));
        // Where the driver sends the line state only with DTR (Windows' CDC
        // driver, or a kind not known), DTR is set again to its level so that
        // the RTS change goes out.
        if (TraitsOf(p->Adapter()).rtsOnlyWithDtr) Note("SetRts", p->SetDtr(Com().dtr));
    }
    OfferEventPass();
}

void SetTxd(int on)
{
    if (PortBackend* p = Com().port.get()) Note("SetTxd", p->SetBreak(on != 0));
    OfferEventPass();
}

int GetCts()
{
    PortBackend* p = Com().port.get();
    if (!p) return 0;
    bool cts = false;
    const PortStatus status = p->GetCts(cts);
    Note("GetCts", status);
    OfferEventPass();
    return status == 0 && cts ? 1 : 0;
}

void TimeInit()
{
    Clock& clock = CurrentClock();
    Com().msPerTick = 1000.0 / static_cast<double>(clock.Frequency());
    Com().startCount = clock.Ticks();
}

double TimeRead()
{
    return static_cast<double>(CurrentClock().Ticks() - Com().startCount) * Com().msPerTick;
}

void Delay(double ms)
{
    // The loop of "until TimeRead >= start + ms", counted in whole ticks so
    // that float noise never adds a tick on a virtual clock.
    // The tick length comes from the clock itself, so a Delay before
    // TimeInit is as long as one after it.
    Clock& c = CurrentClock();
    const double tickMs = 1000.0 / static_cast<double>(c.Frequency());
    const std::int64_t start = c.Ticks();
    const double need = std::ceil(ms / tickMs - 1e-6);
    const std::int64_t ticks = need > 0 ? static_cast<std::int64_t>(need) : 0;
    // With an event pass installed, in steps of at most kEventPassMs, each
    // followed by an offer; the pass's own time counts towards the wait.
    for (;;) {
        const std::int64_t passed = c.Ticks() - start;
        if (passed >= ticks) return;
        c.Spin(static_cast<double>(WaitStep(c, ticks - passed)) * tickMs);
        OfferEventPass();
    }
}

void Sleep(int ms)
{
    Clock& c = CurrentClock();
    if (!Com().eventPass) {
        c.Sleep(ms);
        return;
    }
    // As Delay: steps of at most kEventPassMs to the same end, whole ticks
    // so that a virtual clock moves exactly ms in all.
    const double tickMs = 1000.0 / static_cast<double>(c.Frequency());
    const double need = std::ceil(ms / tickMs - 1e-6);
    const std::int64_t end = c.Ticks() + (need > 0 ? static_cast<std::int64_t>(need) : 0);
    for (std::int64_t now = c.Ticks(); now < end; now = c.Ticks()) {
        c.Sleep(static_cast<double>(WaitStep(c, end - now)) * tickMs);
        OfferEventPass();
    }
}

bool ComFault() { return Com().fault; }
void ClearComFault()
{
    ComContext& c = Com();
    c.fault = false;
    c.faultReason.clear();
    c.faultOperation.clear();
    c.faultErrno = 0;
}
const std::string& ComFaultReason() { return Com().faultReason; }
const std::string& ComFaultOperation() { return Com().faultOperation; }
int ComFaultErrno() { return Com().faultErrno; }
bool ComOpen() { return Com().port != nullptr; }
long ComOpens() { return Com().opens; }
bool ComDtr() { return Com().dtr; }
AdapterKind ComAdapter()
{
    const PortBackend* p = Com().port.get();
    return p ? p->Adapter() : AdapterKind::Native;
}
std::string ComTakeNote()
{
    static bool given = false;
    const PortBackend* p = Com().port.get();
    if (given || !p) return {};
    std::string note = p->OpenNote();
    given = !note.empty();
    return note;
}
const std::string& ComLastError() { return Com().lastError; }
int ComLastErrno() { return Com().lastErrno; }

Clock& CurrentClock()
{
    Clock* clock = Com().clock;
    return clock ? *clock : RealClock();
}

ComScope::ComScope()
    : opener_(Com().opener),
      virtualOpener_(Com().virtualOpener),
      clock_(Com().clock),
      msPerTick_(Com().msPerTick),
      startCount_(Com().startCount),
      opens_(Com().opens)
{
}

ComScope::~ComScope()
{
    ComContext& c = Com();
    // The port goes first: its device and the clock it waits on still exist.
    if (c.opens != opens_) c.port.reset();
    c.opener = std::move(opener_);
    c.virtualOpener = std::move(virtualOpener_);
    // TimeInit under a scope that kept the clock stays in force.
    if (clockSet_) {
        c.clock = clock_;
        c.msPerTick = msPerTick_;
        c.startCount = startCount_;
    }
}

ComScope& ComScope::UseOpener(PortOpener opener)
{
    Com().opener = std::move(opener);
    return *this;
}

ComScope& ComScope::UseVirtualOpener(PortOpener opener)
{
    Com().virtualOpener = std::move(opener);
    return *this;
}

ComScope& ComScope::UseClock(Clock& clock)
{
    Com().clock = &clock;
    clockSet_ = true;
    return *this;
}
