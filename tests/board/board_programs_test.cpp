// Programs executed on the board: blink's period on the trace at the
// clock its fuses give, and a program that drives PB0-PB2 itself still
// lets the chip be programmed by ISP after RES to GND and a power cycle.
#include "board/running_chip.h"
#include "serial_fixture.h"

#include <cmath>
#include <cstdlib>

namespace {

// The times at which PB0 changed, from the trace's portb lines.
std::vector<double> Pb0Changes(const Trace& trace)
{
    std::vector<double> at;
    int last = -1;
    for (const TraceEvent& e : trace.Events()) {
        if (e.kind != TraceKind::Portb) continue;
        const int pb0 = std::strtol(e.text.c_str(), nullptr, 16) & 1;
        if (last >= 0 && pb0 != last) at.push_back(e.Ms());
        last = pb0;
    }
    return at;
}

TEST_F(SerialTest, BlinkTogglesAtItsDelayAtTheFusesClock)
{
    struct Case {
        const char* name;
        int fuseLow;
        double periodMs;   // between two changes of PB0
    };
    // blink is built for 4.8 MHz: _delay_ms(500) lasts 2 s at 1.2 MHz. Reset
    // loads the 9.6 MHz calibration byte (0x52) into OSCCAL: blink loads
    // no other, so the 4.8 MHz clock runs 209/201 of its rate (by ISP, without
    // the bootloader's calibration).
    const double fast = 4.8e6 * 209 / 201;
    const Case cases[] = {{"4.8 MHz (korvatest's fuses)", 0x79, 500 * 4.8e6 / std::round(fast)},
                          {"1.2 MHz (the chip's default)", 0x6A, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        InstallHex(KORVA_EXAMPLES_DIR "/blink/blink.hex");   // by ISP, no bootloader
        Fuses(c.fuseLow, 0xFF);
        Run();
        Delay(5 * c.periodMs);
        board->CatchUp();
        const std::vector<double> at = Pb0Changes(board->GetTrace());
        // PB0 leaves DTR's level as blink makes it an output (low), is
        // toggled high at once, and from then on every half period.
        ASSERT_GE(at.size(), 5u);
        EXPECT_LT(at[1] - at[0], 0.01);
        for (std::size_t i = 2; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], c.periodMs, 0.01) << i;
        EXPECT_EQ(Faults(), "");
    }
}

TEST_F(SerialTest, PortbLinesHoldTheLevelsOfPb4ToPb0)
{
    InstallHex(KORVA_EXAMPLES_DIR "/blink/blink.hex");
    board->Inputs().pb4 = true;
    Run();                 // DTR on: PB0 an input until blink makes it an output
    Delay(600);
    board->CatchUp();
    const std::string lines = board->GetTrace().Text(TraceKind::Portb);
    // Start-up (14 CK + 64 ms: 2.8 us at 4.8 MHz with reset's 9.6 MHz
    // byte): DTR on PB0, PB4's switch; then blink's output.
    EXPECT_EQ(lines.substr(0, lines.find('\n', lines.find('\n', lines.find('\n') + 1) + 1)),
              "64.003 11\n64.005 10\n64.006 11");
    const std::string file = Trace::Line(board->GetTrace().Events().back());
    EXPECT_NE(file.find(" portb "), std::string::npos) << file;
}

TEST_F(BoardTest, ProgramDrivingTheIspPinsStillLetsTheChipBeProgrammed)
{
    // ldi r16, 7; out DDRB, r16; 1: out PORTB, r16; com r16; rjmp 1b
    const std::uint8_t code[] = {0x07, 0xE0, 0x07, 0xBB, 0x08, 0xBB, 0x00, 0x95, 0xFD, 0xCF};
    ChipMemory& m = board->GetChip().Memory();
    std::copy(std::begin(code), std::end(code), m.flash.begin());
    board->SetResetJumper(ResetJumper::Open);
    SetRts(1);
    Delay(200);
    board->CatchUp();
    ASSERT_EQ(board->Runner()->What(), ChipRun::Running);
    EXPECT_EQ(board->Runner()->Ddrb(), 0x07);
    board->SetResetJumper(ResetJumper::Gnd);
    PowerUp();
    EXPECT_EQ(Enable(), 0x53);
    EXPECT_EQ(Send(0x30, 0x00, 0x00, 0x00), 0x1E);
    EXPECT_EQ(Send(0x20, 0x00, 0x00, 0x00), 0x07);   // the program's first byte
    // Its PB1 square wave reached the PC as garbled bytes; nothing else went wrong.
    const std::string faults = Faults();
    for (std::size_t at = 0; at < faults.size(); at = faults.find('\n', at) + 1) {
        EXPECT_NE(faults.find("byte garbled", at), std::string::npos) << faults.substr(at, 80);
        if (faults.find('\n', at) == std::string::npos) break;
    }
}

TEST_F(BoardTest, SleepingProgramsSleepWithOrWithoutAWakeUp)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> code;
    };
    // MCUCR = SE (idle), then sleep: with interrupts off nothing wakes the
    // chip; with timer0's overflow enabled it wakes and sleeps again.
    const Case cases[] = {
        {"interrupts off", {0x00, 0xE2, 0x05, 0xBF, 0x88, 0x95, 0xFE, 0xCF}},
        {"woken by timer0", {0x03, 0xc0, 0x18, 0x95, 0x18, 0x95, 0x18, 0x95, 0x05, 0xe0, 0x03, 0xbf, 0x02,
                             0xe0, 0x09, 0xbf, 0x00, 0xe2, 0x05, 0xbf, 0x78, 0x94, 0x88, 0x95, 0xfe, 0xcf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        std::copy(c.code.begin(), c.code.end(), board->GetChip().Memory().flash.begin());
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
        Delay(1000);
        board->CatchUp();
        EXPECT_EQ(board->Runner()->What(), ChipRun::Sleeping);
        EXPECT_EQ(Faults(), "");
    }
}

}  // namespace
