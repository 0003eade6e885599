// The two seams of the serial line unit: the device behind the port and the
// clock that times it. The real ones (POSIX tty, monotonic clock) are the
// defaults; tests and the virtual board put their own in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One open serial device. Every call is one operation on the device; a call
// that fails on the open device returns false (or -1) and the unit notes it.
class PortBackend {
public:
    virtual ~PortBackend() = default;

    // Raw 8N1, no flow control, at the given rate. False when the rate is
    // refused; the device then keeps the settings it had.
    virtual bool Configure(long baud) = 0;
    // Read waits at most readMs for one byte, write at most writeMs.
    virtual void SetTimeouts(int readMs, int writeMs) = 0;
    virtual bool Write(std::uint8_t value) = 0;
    // The byte, -1 when none came within the read time-out, -2 on an error.
    virtual int Read() = 0;
    virtual bool Purge() = 0;        // transmit queue first, then receive
    virtual int InQueue() = 0;       // bytes waiting, -1 on an error
    virtual bool SetDtr(bool on) = 0;
    virtual bool SetRts(bool on) = 0;
    virtual bool SetBreak(bool on) = 0;
    virtual int GetCts() = 0;        // 1 or 0, -1 on an error
    // Why the last failing call failed, when the device knows more than
    // "device gone or I/O error"; empty otherwise.
    virtual std::string FaultReason() const { return {}; }
};

// Opens a device by its resolved name ("/dev/ttyUSB0", "virtual").
// Returns null and sets error to the OS's reason when it cannot.
using PortOpener =
    std::function<std::unique_ptr<PortBackend>(const std::string& device, std::string& error)>;

// Time for the unit: a counter with a frequency, a way to let time pass while
// busy-waiting and a way to give up the processor.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t Ticks() = 0;        // monotonic counter
    virtual std::int64_t Frequency() = 0;    // ticks per second
    // Called by busy-waits that still need about ms to pass. The real clock
    // returns at once (the caller spins); a virtual clock moves forward.
    virtual void Spin(double ms) = 0;
    virtual void Sleep(double ms) = 0;       // gives up the processor
};

// A clock that moves only when waited on: Delay, Sleep and read time-outs
// take no real time. One tick is one nanosecond.
class VirtualClock : public Clock {
public:
    std::int64_t Ticks() override { return now_; }
    std::int64_t Frequency() override { return 1000000000; }
    void Spin(double ms) override { Advance(ms); }
    void Sleep(double ms) override { Advance(ms); }
    void Advance(double ms);
    void AdvanceTo(std::int64_t ticks) { if (ticks > now_) now_ = ticks; }
    double NowMs() const { return static_cast<double>(now_) / 1e6; }

private:
    std::int64_t now_ = 0;
};

// The process's real monotonic clock. Its Sleep ends on time: the kernel
// wakes a sleeper a fraction of a millisecond late, so it sleeps until
// kSleepSpinMs before the deadline and spins the rest. Longer spins get
// preempted on a busy machine (2 ms was late more often than pure sleep).
Clock& RealClock();

constexpr double kSleepSpinMs = 1.0;
// That Sleep on any time source: now() in nanoseconds, sleepUntil(t) gives
// up the processor until about t (it may wake earlier or later).
void SleepThenSpin(double ms, const std::function<std::int64_t()>& now,
                   const std::function<void(std::int64_t)>& sleepUntil);
