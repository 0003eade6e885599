// The bootloader's code (examples/bootloader/VTQT417.hex) executed on the
// board: entry with the break, page frames with the upload's pacing,
// refused and unwritable pages, the run command, and the calibration
// stream, all seen from the serial line and the chip's memory.
#include "serial_fixture.h"

#include <functional>

namespace {

// RJMP to itself: a program that stays where it was started.
void SelfJumpAt(ChipMemory& m, int address)
{
    m.flash[address] = 0xFF;
    m.flash[address + 1] = 0xCF;
}

TEST_F(SerialTest, GreetingOnlyAfterAStartWithTheBreakHeld)
{
    struct Case {
        const char* name;
        std::function<void(SerialTest&)> flash;
        std::function<int(SerialTest&)> start;   // the byte read after it
        int read;
        int pcFrom, pcTo;                        // where the core is afterwards
    };
    const auto noBreak = [](SerialTest& t) {
        t.Run();
        return ReadByte();
    };
    const Case cases[] = {
        {"break held", [](SerialTest& t) { t.InstallBootloaderFile(); }, [](SerialTest& t) { return t.EnterBoot(); },
         0x69, 0x300, 0x400},
        {"break released before the chip runs: calibration", [](SerialTest& t) { t.InstallBootloaderFile(); },
         [](SerialTest&) {
             SetTxd(1);
             SetRts(1);
             Delay(30);
             SetTxd(0);
             return ReadByte();
         },
         -1, 0x300, 0x400},
        {"no break, no program: calibration", [](SerialTest& t) { t.InstallBootloaderFile(); }, noBreak, -1, 0x300,
         0x400},
        {"no break, a program in the reset slot",
         [](SerialTest& t) {
             t.InstallBootloaderFile();
             SelfJumpAt(t.Memory(), 0x2FC);
         },
         noBreak, -1, 0x2FC, 0x2FD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        c.flash(*this);
        board->SetResetJumper(ResetJumper::Open);
        EXPECT_EQ(c.start(*this), c.read);
        board->CatchUp();
        EXPECT_GE(Chip().Pc(), c.pcFrom);
        EXPECT_LT(Chip().Pc(), c.pcTo);
        EXPECT_EQ(Faults(), "");
    }
}

TEST_F(SerialTest, GreetingReadAtAnotherRateIsNotTheGreeting)
{
    InstallBootloaderFile();
    CloseCom();
    ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1);
    SetTimeouts(300);
    EXPECT_NE(EnterBoot(), 0x69);
}

TEST_F(SerialTest, FramesWriteTheirPageOrSayWhyNot)
{
    struct Case {
        const char* name;
        int page;
        int highFuse;
        int status;
        bool written;
    };
    const Case cases[] = {
        {"page 5", 5, 0xEB, 'o', true},
        {"page 23, the reset slot", 23, 0xEB, 'o', true},
        {"page 24, the bootloader's own", 24, 0xEB, 'r', false},
        {"page 31, the bootloader's own", 31, 0xEB, 'r', false},
        {"self-programming not enabled", 5, 0xFF, 'e', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        Fuses(0x79, c.highFuse);
        InstallBootloaderFile();
        const ChipMemory before = Memory();
        ASSERT_EQ(EnterBoot(), 0x69);
        const auto data = Pattern(c.page);
        std::vector<int> expected(data.begin(), data.end());
        expected.push_back(c.status);
        EXPECT_EQ(Frame(c.page, data), expected);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(Memory().flash[32 * c.page + i], c.written ? data[i] : before.flash[32 * c.page + i]) << i;
        const std::string chip = ChipTrace();
        EXPECT_EQ(chip.find("spm page") != std::string::npos, c.written) << chip;
        EXPECT_EQ(Faults(), "");
    }
}

TEST_F(SerialTest, ByteDuringSelfProgrammingOrAnEchoIsLost)
{
    struct Case {
        const char* name;
        double afterLastByteMs;   // when the PC sends 0xCB
        bool runs;
    };
    // The CPU sends the echo, then halts while the page is erased and
    // written (4.5 ms each): a byte meanwhile is never seen.
    const Case cases[] = {
        {"during the echo", 0.3, false},
        {"during self-programming", 1.5, false},
        {"after the page is written", 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        InstallBootloaderFile();
        SelfJumpAt(Memory(), 0x2FC);
        ASSERT_EQ(EnterBoot(), 0x69);
        const auto data = Pattern(3);
        for (int b : {0xC9, 0x00, 0x60}) {
            SendByte(b);
            Delay(10);
        }
        Delay(10);
        for (int i = 0; i < 32; ++i) {
            SendByte(data[i]);
            Delay(i == 31 ? c.afterLastByteMs : 10);
        }
        SendByte(0xCB);
        Delay(30);
        board->CatchUp();
        EXPECT_EQ(Memory().flash[0x60], data[0]);
        EXPECT_EQ(Chip().Pc() == 0x2FC, c.runs) << Chip().Pc();
    }
}

TEST_F(SerialTest, RunCommandStartsTheProgramThroughTheResetSlot)
{
    struct Case {
        const char* name;
        bool slot;
        bool inBootloader;   // afterwards
    };
    const Case cases[] = {
        {"slot written", true, false},
        {"slot erased: runs on into the bootloader", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        InstallBootloaderFile();
        ASSERT_EQ(EnterBoot(), 0x69);
        auto data = Pattern(23);
        data[28] = c.slot ? 0xFF : 0xFF;
        data[29] = c.slot ? 0xCF : 0xFF;
        Frame(23, data);
        SendByte(0xCB);
        Delay(5);
        board->CatchUp();
        EXPECT_EQ(Chip().Pc() >= 0x300, c.inBootloader) << Chip().Pc();
        if (c.slot) {
            EXPECT_EQ(Chip().Pc(), 0x2FC);
        }
    }
}

TEST_F(SerialTest, CalibrationStreamIsKeptInTheEeprom)
{
    struct Case {
        const char* mode;
        int osccal;
    };
    // At 9600 every space is four times too long: none is taken.
    const Case cases[] = {{"COM1:38400,N,8,1", 0x4A}, {"COM1:9600,N,8,1", 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const Row fresh(*this);
        InstallBootloaderFile();
        CloseCom();
        ASSERT_EQ(OpenCom(c.mode), 1);
        Run();
        // korvatest's calibration button
        SendByte(0xFF);
        for (int i = 0; i < 20; ++i) {
            SendByte(0x00);
            Delay(20);
        }
        board->CatchUp();
        EXPECT_EQ(Memory().eeprom[63], c.osccal) << ChipTrace() << board->GetTrace().Text(TraceKind::Portb).substr(0, 3000);
        EXPECT_EQ(ChipTrace().find("eeprom 3F := 4A") != std::string::npos, c.osccal == 0x4A);
    }
}

TEST_F(SerialTest, CalibrationMovesOsccalTowardsTheStreamsRate)
{
    // A stream 3 % fast: the code counts fewer, raises OSCCAL a step per
    // space; the chip's clock follows OSCCAL (a step is 1/201 of the 4.8 MHz
    // clock at its factory byte 0x4A), so it settles near 6 steps up. It
    // starts from the 9.6 MHz byte 0x52 that reset loads.
    InstallBootloaderFile();
    CloseCom();
    ASSERT_EQ(OpenCom("COM1:39552,N,8,1"), 1);
    Run();
    SendByte(0xFF);
    for (int i = 0; i < 20; ++i) {
        SendByte(0x00);
        Delay(20);
    }
    board->CatchUp();
    EXPECT_GE(Memory().eeprom[63], 0x4F);
    EXPECT_LE(Memory().eeprom[63], 0x51);
}

}  // namespace
