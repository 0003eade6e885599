// What runs with RES open and the supply on (ProgramSide), and the little
// it needs of the board (ChipBoard): the running chip (board/running_chip.h)
// depends on this, not on the whole board.
#pragma once

#include "board/board_time.h"
#include "board/chip.h"
#include "board/inputs.h"
#include "board/pin_record.h"
#include "board/trace.h"

#include <cstdint>

// The chip running a program (RES open, supply on): by default the chip
// executing its flash (board/running_chip.h). The board calls it at the
// times of the PC's operations.
class ProgramSide {
public:
    virtual ~ProgramSide() = default;
    virtual void Start(BoardNs /*at*/) {}   // supply on, or RES released, with RES open
    virtual void Stop(BoardNs /*at*/) {}    // supply off or RES to GND
    // A byte from the PC: its start bit left the PC then, at the PC's rate.
    virtual void ByteFromPc(BoardNs /*at*/, std::uint8_t /*value*/, long /*baud*/) {}
    virtual void LinesChanged(BoardNs /*at*/) {}
    virtual bool Pb1(BoardNs /*at*/) { return false; }  // the level it drives on PB1
    // Catch up to now before the PC's operation is served. Queue bytes for
    // the PC (QueueToPc) as soon as their arrival time is known, so that a
    // read can wait for them; do not call the board's PC-side operations.
    virtual void Advance(BoardNs /*now*/) {}
    // When something happens next without the PC doing anything (a byte
    // arrives at the chip, a write ends), so that a read waits for it;
    // -1 for nothing.
    virtual BoardNs NextEvent() { return -1; }
    // The time at which the program stopped during the last Advance (a
    // breakpoint, a step), once; -1 if it did not. The board stands there.
    virtual BoardNs TakeHalt() { return -1; }
};

// The board as the running chip sees it: its memory, the trace, the lines
// and inputs wired to its pins, the supply, and the PC's receiving side.
class ChipBoard {
public:
    virtual ~ChipBoard() = default;
    virtual Chip& GetChip() = 0;
    virtual Trace& GetTrace() = 0;
    // The pins' and the supply's changes, for the logic analyzer.
    virtual PinRecord& Record() = 0;
    virtual BoardInputs& Inputs() = 0;
    virtual bool Powered() const = 0;
    // Whether the chip's last start came from the supply (else from RES).
    virtual bool StartedByPowerOn() const = 0;
    virtual bool Dtr() const = 0;     // DTR: PB0 through 100k
    virtual bool Break() const = 0;   // TXD held in the break: PB2 high
    virtual long PcBaud() const = 0;  // the port's rate
    // A byte for the PC, arriving then (at a baud rate; 0: any).
    virtual void QueueToPc(std::uint8_t value, BoardNs arrival, long baud = 0) = 0;
    virtual void DropToPcAfter(BoardNs at) = 0;   // the sender stopped then
};
