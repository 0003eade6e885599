// Every sequence of one tool as BoardSequence rows (tests/support/
// event_passes.h): korvaisp's with KORVA_EVENT_SEQUENCES_KORVATEST unset,
// else korvatest's. The command lines run them as the windows do (no
// read-back), in the working directory, on COM1 (the virtual board);
// korvatest's scope shots and Interface poll call its core on the port opened
// as the window opens it, with the chip running the board's firmware.
#pragma once

#include "isp/isp_read.h"
#include "tests/support/event_passes.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef KORVA_EVENT_SEQUENCES_KORVATEST
#include "testbench/cli/korvatest_cli.h"
#include "testbench/core/board_commands.h"
#include "testbench/core/scope.h"
#else
#include "ispprog/cli/korvaisp_cli.h"
#endif

namespace event_sequences {

inline bool Cli(int (*entry)(int, const char* const*, CliStreams), const char* tool, std::vector<std::string> args)
{
    args.insert(args.end(), {"--port", "COM1"});
    std::vector<const char*> argv{tool};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    return entry(static_cast<int>(argv.size()), argv.data(), CliStreams{out, err, false}) == 0;
}

// A 1 KB image (value i * 13 + 5 at address i) as image.hex.
inline void WriteImage(VirtualBoard&)
{
    std::vector<std::uint8_t> image(1024);
    for (int i = 0; i < 1024; ++i) image[i] = static_cast<std::uint8_t>(i * 13 + 5);
    std::ofstream("image.hex", std::ios::binary) << IntelHexText(image);
}

#ifdef KORVA_EVENT_SEQUENCES_KORVATEST
inline bool Korvatest(std::vector<std::string> args) { return Cli(KorvatestCli, "korvatest", std::move(args)); }

// The kit's interface firmware (examples/firmware) running, RES open,
// ADC2 at 3.3 V; the port open as korvatest's window opens it.
inline void RunFirmware(VirtualBoard& board, const std::string& examples)
{
    ChipMemory& m = board.GetChip().Memory();
    if (!LoadHexFile(examples + "/firmware/firmware.hex", nullptr).ok) throw std::runtime_error("firmware");
    std::copy(FlashImage, FlashImage + kFlashSize, m.flash.begin());
    board.Inputs().adc2 = {WaveShape::Dc, 0, 0, 3.3};
    m.fuseLow = 0x79;
    m.fuseHigh = 0xEB;
    board.SetResetJumper(ResetJumper::Open);
    OpenCom("COM1:38400,N,8,1");
    SetTimeouts(300);
    SetRts(1);
    SetDtr(1);
    Delay(100);
}

inline std::vector<BoardSequence> Sequences(const std::string& examples)
{
    const auto files = [examples](VirtualBoard&) {
        std::filesystem::copy_file(examples + "/bootloader/VTQT417.hex", "VTQT417.hex",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(examples + "/blink/blink.hex", "blink.hex",
                                   std::filesystem::copy_options::overwrite_existing);
    };
    const auto firmware = [examples](VirtualBoard& board) { RunFirmware(board, examples); };
    return {
        {"install", files, [] { return Korvatest({"install", "--no-verify"}); }},
        {"calibrate",
         [files](VirtualBoard& board) {
             files(board);
             if (!Korvatest({"install", "--no-verify"})) throw std::runtime_error("install");
             board.SetResetJumper(ResetJumper::Open);
         },
         [] { return Korvatest({"calibrate"}); }},
        {"upload blink",
         [files](VirtualBoard& board) {
             files(board);
             if (!Korvatest({"install", "--no-verify"})) throw std::runtime_error("install");
             board.SetResetJumper(ResetJumper::Open);
         },
         [] { return Korvatest({"upload", "blink.hex"}); }},
        {"scope 1 channel", firmware, [] { return !TakeOneChannelShot().traces.at(0).empty() && !ComFault(); }},
        {"scope 2 channels", firmware, [] { return TakeTwoChannelShot().traces.size() == 2 && !ComFault(); }},
        {"interface poll", firmware, [] {
             const InterfacePoll in = PollInterface();
             return in.adc2 > 3 && in.adc2 < 3.6 && !ComFault();
         }},
    };
}
#else
inline bool Korvaisp(std::vector<std::string> args) { return Cli(KorvaispCli, "korvaisp", std::move(args)); }

inline std::vector<BoardSequence> Sequences(const std::string&)
{
    return {
        {"program 1 KB", WriteImage, [] { return Korvaisp({"program", "image.hex", "--no-verify"}); }},
        // A chip at 16 kHz (128 kHz / 8): the link needs a slower pace.
        {"program at 16 kHz",
         [](VirtualBoard& board) {
             WriteImage(board);
             board.GetChip().Memory().fuseLow = 0x6B;
         },
         [] { return Korvaisp({"program", "image.hex", "--no-verify"}); }},
        {"erase", nullptr, [] { return Korvaisp({"erase", "--no-verify"}); }},
        {"fuses", nullptr, [] { return Korvaisp({"fuses", "4,8 MHz"}); }},
        {"read", nullptr, [] { return Korvaisp({"read", "out.hex", "--force"}); }},
    };
}
#endif

}  // namespace event_sequences
