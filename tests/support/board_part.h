// Another part on the virtual board: the board is made anew with
// KORVANO_BOARD_CHIP set to the part's id (and a chip of this run only),
// configured from the environment as the tools' board is, and its
// signature read by ISP, so that a test starts from what the tools see.
#pragma once

#include "board/board_port.h"
#include "isp/isp_read.h"
#include "parts/part.h"
#include "serial/serial_line.h"

#include <cstdlib>
#include <functional>
#include <string>

// Unsets KORVANO_BOARD_CHIP and makes the ATtiny13 the link's part again
// when it ends.
struct BoardPartScope {
    ~BoardPartScope()
    {
        unsetenv("KORVANO_BOARD_CHIP");
        IspUsePart(Attiny13());
    }
};

// True when the board newBoard makes anew answers with part's signature;
// the port is closed again either way.
inline bool BoardHoldsPart(const std::function<VirtualBoard&()>& newBoard, const Part& part)
{
    setenv("KORVANO_BOARD_CHIP", std::string(part.id).c_str(), 1);
    setenv("KORVANO_BOARD_STATE", "", 1);
    ConfigureFromEnvironment(newBoard());
    if (OpenCom("COM1:9600,N,8,1") != 1) return false;
    TimeInit();
    ClearComFault();
    Signature signature{};
    const ReadOutcome outcome = IspReadSession([&] { signature = IspReadSignature(); });
    CloseCom();
    ClearComFault();
    IspUsePart(Attiny13());
    return outcome == ReadOutcome::Done && signature == part.signature;
}

// The path of the program built for the ATtiny85 (tests/chip/blink85.c).
inline std::string Blink85Hex() { return std::string(KORVANO_SOURCE_DIR) + "/tests/chip/blink85.hex"; }
