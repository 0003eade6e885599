// The kit's board in-process, behind the serial line unit:
//   RTS, DTR -> diodes -> regulator: powered while either is on
//   DTR -> 100k -> PB0 (MOSI)    TXD (break = high) -> 100k -> PB2 (SCK)
//   PB1 (MISO) -> 1k -> CTS and RXD    RES jumper: at GND or open
// The board is passive: it catches up lazily, at the clock's current time,
// whenever the PC side calls an operation. Through the 100k resistors a
// level held less than 20 us does not reach the chip (a fault). Times are
// board time (board/board_time.h).
#pragma once

#include "board/board_speed.h"
#include "board/board_time.h"
#include "board/chip.h"
#include "board/inputs.h"
#include "board/isp_slave.h"
#include "board/program_side.h"
#include "board/state_lock.h"
#include "board/trace.h"
#include "board/uart.h"
#include "board/usb_adapter.h"
#include "board/vcd_file.h"
#include "files/file_layer.h"
#include "serial/clock.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

enum class ResetJumper { Gnd, Open };

class RunningChip;

class VirtualBoard : public ChipBoard {
public:
    explicit VirtualBoard(Clock& clock);
    ~VirtualBoard();
    VirtualBoard(const VirtualBoard&) = delete;
    VirtualBoard& operator=(const VirtualBoard&) = delete;

    BoardNs Now() const;   // since the board was created, at the board's speed
    Clock& GetClock() { return clock_; }

    // The board's speed (board/board_speed.h): slowed to 1/slowing of real
    // time, paused, one instruction at a time, or on until port B changes.
    // The chip's cycles follow the board's time; each change is traced.
    const BoardSpeed& Speed() const { return speed_; }
    void SetSlowing(int slowing);   // 1, 10, 100, 1000
    void Pause();
    void Resume();                  // at the slowing set
    // One instruction of the running program, the board paused before and
    // after (its time moves by that instruction's cycles); false with why
    // when no program runs.
    bool Step(std::string& why);
    // Runs on at the slowing set, and pauses right after the instruction
    // that changed PORTB or DDRB; false with why when no program runs.
    bool RunToPortChange(std::string& why);
    // Before each of a port's operations: a slowed, paused or halted board
    // runs in real time again (the tools' waits are in real time), traced.
    void RealTimeForPort();
    // The port avr-gdb is to be served on (KORVANO_BOARD_GDB; 0: none), by
    // the board window (board/gdb_server.h).
    void ServeGdbOn(int port) { gdbPort_ = port; }
    int GdbPort() const { return gdbPort_; }
    double NowMs() const { return NsToMs(Now()); }   // for texts

    // Setup. Keeps the chip in the file (loaded now and again when a port
    // attaches, saved on each change); false with error set when the file
    // is damaged, foreign or not a regular file: the board then refuses to
    // attach and never writes that file. While a port is attached the board
    // holds a lock on the file (PATH.lock): a second board on the same file
    // cannot attach ("in use"), as a real port opened exclusively.
    // The file holds its part; with a part required (RequirePart) a file
    // holding another one is refused, nothing in it changed.
    bool UseStateFile(const std::string& path, std::string& error);
    // The part in the socket (KORVANO_BOARD_CHIP): a fresh chip of it now,
    // and a state file must hold that part. Without it the board takes the
    // file's part (a fresh chip: an ATtiny13).
    void RequirePart(const Part& part);
    // A save that failed since the last call: true once, with why.
    bool TakeStateFault(std::string& why);
    bool TraceTo(const std::string& path, std::string& error);
    // The trace file is opened when the first port attaches (the attach
    // fails when it cannot be, or when it is the state file or a file the
    // running action reads or writes, files/files_in_use.h).
    void TraceWhenAttached(const std::string& path) { tracePending_ = path; }
    // KORVANO_BOARD_VCD: the pin record of the whole run as a VCD file
    // (board/vcd_file.h), opened as the trace file is, named at the end.
    void VcdWhenAttached(const std::string& path) { vcdPending_ = path; }
    // What runs with RES open: by default the chip executing its flash
    // (board/running_chip.h); null runs nothing.
    void SetProgramSide(std::unique_ptr<ProgramSide> side);
    RunningChip* Runner() { return runner_; }   // null once replaced

    // A port opens on the board (lines start off) and closes (lines off).
    // Attach gives the port's number, or 0 with the reason: setup error,
    // unplugged, already open. A port stays dead after an unplug.
    int Attach(std::string& error);
    void Detach(int port);
    bool Alive(int port);
    // Noted at creation when the board cannot be used (bad state file,
    // bad environment); Attach reports it.
    void RefuseAttach(const std::string& reason);

    // The USB adapter between the PC and the board (board/usb_adapter.h),
    // for the ports opened from now on; native: none.
    void SetAdapter(const AdapterModel& model) { adapter_ = model; }
    const AdapterModel& Adapter() const { return adapter_; }

    // The PC's side, each at the clock's current time.
    void SetDtr(bool on);
    void SetRts(bool on);
    void SetBreak(bool on);
    bool Cts();
    // The level CTS had at a time of the last few ms (at most now).
    bool CtsAt(BoardNs at);
    void ByteFromPc(std::uint8_t value, long baud);
    void SetPcBaud(long baud) { pcBaud_ = baud; }   // the port's rate
    long PcBaud() const override { return pcBaud_; }
    // Bytes for the PC with their arrival times (served by Read/InQueue).
    // Sent at a baud rate (0: any), a byte reaches a port at another rate
    // garbled: it is dropped and traced.
    void QueueToPc(std::uint8_t value, BoardNs arrival, long baud = 0) override;
    void DropToPcAfter(BoardNs at) override;   // the sender stopped then
    // The next arrival or program event, -1 if none (a read waits for it).
    BoardNs NextWake();
    int Arrived();                 // bytes that have arrived by now
    int ArrivedBy(BoardNs at);     // of those, the ones that had arrived by then
    int TakeArrived();             // the oldest arrived byte, -1 if none
    BoardNs NextArrival() const;   // arrival of the oldest byte, -1 if none
    void PurgeArrived();

    // Brings the running program up to the clock's time (before reading
    // its state: the board otherwise catches up at the PC's operations).
    void CatchUp() { Settle(Now()); }

    // "Neuer Chip": a factory-fresh chip of the board's part in the socket
    // (erased flash and EEPROM, default fuses, no lock), kept in the state
    // file at once. False with error set, nothing changed, while another
    // program has the board open (it holds the state file's lock).
    bool NewChip(std::string& error);
    // Whether the last port opening here, or change to keep, found the
    // board open in another program (its lock on the state file).
    bool HeldElsewhere() const { return !attached_ && lock_.InUseElsewhere(); }

    // The reset jumper (tests, KORVANO_BOARD_RESET, the board window). Kept
    // in the state file with the chip, as a real jumper stays where it was
    // (not while another program has the board open).
    void SetResetJumper(ResetJumper jumper);
    ResetJumper GetResetJumper() const { return jumper_; }

    // The USB adapter vanishes now, or from a time on; false plugs it back.
    void SetUnplugged(bool unplugged);
    void UnplugAt(BoardNs at);
    bool Unplugged();
    // Faults from outside, counted from each port's opening (negative:
    // none): the adapter vanishes, or the chip stops answering (ISP and
    // serial: nothing reaches it, nothing comes back).
    void UnplugAfterOpen(BoardNs after) { unplugAfterOpen_ = after; }
    void SilentAfterOpen(BoardNs after) { silentAfterOpen_ = after; }
    bool Silent(BoardNs at) const { return silentAt_ >= 0 && at >= silentAt_; }

    bool Powered() const override { return powered_; }
    // Whether the chip's last start came from the supply (else from RES).
    bool StartedByPowerOn() const override { return startedByPowerOn_; }
    bool Dtr() const override { return dtr_.pc; }
    bool Rts() const { return rts_; }
    bool Break() const override { return txd_.pc; }
    Chip& GetChip() override { return chip_; }
    // What the outside applies to the pins (ADC2, ADC3, PB3, PB4).
    BoardInputs& Inputs() override { return inputs_; }
    const IspSlave& Isp() const { return isp_; }
    Trace& GetTrace() override { return trace_; }
    PinRecord& Record() override { return record_; }

    static constexpr BoardNs kFilter = 20 * kNsPerUs;

private:
    // A PC line seen by the chip through 100k.
    struct Filtered {
        bool pc = false;     // level the PC drives
        bool seen = false;   // level the chip sees
        BoardNs since = 0;   // when pc last changed
    };
    // Catches up to now; gives the time the board reached (earlier when
    // the chip halted on the way: the board stands there).
    BoardNs Settle(BoardNs now);
    BoardNs ClockNs() const;   // the clock's time since the board was created
    bool ProgramRuns(std::string& why) const;
    void ChangeFiltered(Filtered& line, const char* name, bool on, BoardNs now);
    void UpdatePower(BoardNs now);
    bool IspActive() const { return powered_ && jumper_ == ResetJumper::Gnd; }
    void Line(BoardNs at, const char* name, bool on);
    // Writes the state file, under the lock only.
    void SaveChip();
    void MoveJumper(ResetJumper jumper, BoardNs now);
    void KeepJumper();
    bool OpenPendingTrace(std::string& error);
    bool OpenPendingVcd(std::string& error);
    bool LockState(std::string& error);
    void UnlockState() { lock_.Release(); }
    bool PartAllowed(const ChipMemory& memory, std::string& error) const;
    void ApplyUnplug(BoardNs at);
    void UpdateCts(BoardNs at);
    void AllLinesOff(BoardNs at);
    void DropGarbled(BoardNs now);

    Clock& clock_;
    std::int64_t t0_;
    BoardSpeed speed_;
    int gdbPort_ = 0;
    Trace trace_;
    PinRecord record_;
    Chip chip_;
    IspSlave isp_;
    std::unique_ptr<ProgramSide> program_;
    bool startedByPowerOn_ = true;
    RunningChip* runner_ = nullptr;
    BoardInputs inputs_;
    PcTransmitter pcTx_;
    long pcBaud_ = 9600;
    Filtered dtr_, txd_;
    BoardNs lastRise_ = -1;    // when the PC last raised the clock
    bool rts_ = false;
    bool powered_ = false;
    bool cts_ = false;
    std::deque<std::pair<BoardNs, bool>> ctsHistory_;   // recent changes of CTS
    AdapterModel adapter_;
    ResetJumper jumper_ = ResetJumper::Gnd;
    bool attached_ = false;
    std::string tracePending_;
    std::string vcdPending_;
    std::string tracePath_;    // the trace file, once open
    VcdFile vcd_;
    int port_ = 0;             // number of the port attached last
    bool unplugged_ = false;
    BoardNs unplugAt_ = -1;
    std::string refusal_;
    std::string statePath_;
    std::string stateFault_;   // a failed save not yet reported
    StateLock lock_;
    const Part* requiredPart_ = nullptr;
    BoardNs unplugAfterOpen_ = -1;
    BoardNs silentAfterOpen_ = -1;
    BoardNs silentAt_ = -1;
    struct Pending {
        std::uint8_t value;
        BoardNs arrival;
        long baud;
    };
    std::deque<Pending> toPc_;
};
