// The core's timing where it differs from simavr's: the interrupt
// response, the returns, the start-up from reset, PRR, and what the board
// says about registers it does not model. Each program of tests/chip runs
// on the board (ATtiny13, 9.6 MHz) and reports what it counted in its EEPROM.
#include "serial_fixture.h"

#include <cstdio>

namespace {

constexpr int k96MHz = 0x7A;   // low fuse: 9.6 MHz, no CKDIV8, 64 ms start-up

class CoreTimeTest : public SerialTest {
protected:
    void RunProgram(const char* name, int fuseLow, double ms)
    {
        InstallHex((std::string(KORVA_CHIP_DIR "/") + name + ".hex").c_str());
        Fuses(fuseLow, 0xFF);
        Memory().eeprom.fill(0xFF);
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
        Delay(ms);
        board->CatchUp();
    }
    int Ee(int at) { return Memory().eeprom[static_cast<std::size_t>(at)]; }
};

TEST_F(CoreTimeTest, InterruptResponseIsFourCyclesAndOneMainInstructionRunsAfterReti)
{
    RunProgram("irq", k96MHz, 64 + 19 * 3.4 + 10);
    // One INC after SEI and after each RETI: eight INCs, eight interrupts.
    EXPECT_EQ(Ee(0), 8);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(Ee(i), 1) << "interrupt " << i;
    // IN 1, ST 2, ST 2, CLR 1, RETI 4, INC 1, the response 4, RJMP 2.
    for (int i = 9; i <= 15; ++i) EXPECT_EQ(Ee(i), 17) << "round " << i - 8;
    // Woken from sleep the response takes 4 cycles more.
    EXPECT_EQ(Ee(17) - Ee(16), 4) << "awake " << Ee(16) << ", asleep " << Ee(17);
    EXPECT_EQ(Ee(18), 8);   // IN 1, RCALL 3, RET 4
    std::printf("measured: cycles per interrupt round = %d, sleep adds %d, RCALL+RET+IN = %d\n", Ee(9),
                Ee(17) - Ee(16), Ee(18));
    EXPECT_EQ(Faults(), "");
}

}  // namespace
