// Reading the chip back over the ISP link: programming mode entered for
// reading, Read Program Memory, Read Signature Byte and the fuse reads, and
// an Intel HEX text of the flash.
#pragma once

#include "isp/flash_image.h"
#include "isp/isp_link.h"
#include "isp/isp_part.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace isp {
constexpr int kReadLow = 0x20;   // Read Program Memory, low byte of the word
constexpr int kReadHigh = 0x28;  // high byte
constexpr int kReadSignature = 0x30;
constexpr int kReadFuseLow[2] = {0x50, 0x00};
constexpr int kReadFuseHigh[2] = {0x58, 0x08};
constexpr int kReadFuseExtended[2] = {0x50, 0x08};  // the parts with three fuse bytes
constexpr std::array<std::uint8_t, 3> kAttiny13Signature{0x1E, 0x90, 0x07};
constexpr int kMakerByte = 0x1E;  // the first signature byte of every part
}  // namespace isp

// Supply off with DTR and the ISP clock low for 100 ms, on, 150 ms later
// Programming Enable (the window's Program timing), retried once at the
// slow pace (IspEnableEcho). True when the chip echoed 0x53; the fourth
// byte is sent only then. RES is held at GND by the user.
bool EnterProgrammingForRead();
// Whether every read since EnterProgrammingForRead came back with its
// instruction's echo (the first byte while the second is clocked, the
// second during the third), as from a chip that answers, and the chip
// still answers one more read after the last (its data byte has no echo).
// Without it the bytes read are the level of a silent line, not the chip's.
bool IspConfirmReads();
// Supply off with every line low for 100 ms, then RTS on: korvaisp's idle
// state after an action.
void LeaveProgramming();

// A whole read session: enter programming mode, the reads, the echoes
// confirmed (IspConfirmReads), the supply off (LeaveProgramming). Its
// outcome, in the order they are judged: the port failed, the chip did not
// answer at the entry, it stopped answering during the reads, or done.
enum class ReadOutcome { Done, NoAnswer, StoppedAnswering, PortFailed };
ReadOutcome IspReadSession(const std::function<void()>& reads);

// One flash byte by its byte address (0 to the flash size of IspPart() - 1;
// the word address is masked to that flash).
std::uint8_t IspReadFlashByte(int address);
// The bytes at the given addresses, in that order. The progress bar counts
// blocks of 32 bytes.
std::vector<std::uint8_t> IspReadFlash(const std::vector<int>& addresses, ProgressSink& progress);
// Every address of IspPart()'s flash, from 0 in order.
std::vector<int> ChipFlashAddresses();
// The whole flash of IspPart().
std::vector<std::uint8_t> IspReadWholeFlash(ProgressSink& progress);

std::array<std::uint8_t, 3> IspReadSignature();
// The signature first: reads it (IspLastSignature keeps it); a known part
// becomes IspPart() and is returned, otherwise null (00 00 00 and FF FF FF
// too: no chip, or a chip that does not answer). In programming mode.
const Part* IspIdentifyPart();

struct FuseBytes {
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    std::uint8_t extended = 0xFF;  // read only for a part with three fuse bytes
};
// Low and high; the extended byte too when IspPart() has one.
FuseBytes IspReadFuses();

// Intel HEX text of data starting at address 0: records of recordBytes data
// bytes (type 00, with checksums), then the end record. Lines end in CR LF.
std::string IntelHexText(const std::vector<std::uint8_t>& data, int recordBytes = 16);
