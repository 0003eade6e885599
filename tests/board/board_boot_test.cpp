// The bootloader on the serial line: entry with the break, page frames with
// the upload's pacing, refused and unwritable pages, the run command, and
// the calibration stream.
#include "serial_fixture.h"

#include <functional>

namespace {

TEST_F(SerialTest, GreetingOnlyAfterAStartWithTheBreakHeld)
{
    struct Case {
        const char* name;
        std::function<void(SerialTest&)> flash;
        std::function<int(SerialTest&)> start;   // the byte read after it
        int read;
        std::string chip;
        std::string faults;
    };
    const auto noBreak = [](SerialTest& t) {
        t.Run();
        return ReadByte();
    };
    const Case cases[] = {
        {"break held", [](SerialTest& t) { t.InstallBootloaderFile(); }, [](SerialTest& t) { return t.EnterBoot(); },
         0x69, "474.000 run bootloader: break held, waiting for its end\n510.000 boot greeting 69", ""},
        {"break held, port at 9600", [](SerialTest& t) { t.InstallBootloaderFile(); },
         [](SerialTest& t) {
             CloseCom();
             OpenCom("COM1:9600,N,8,1");
             SetTimeouts(300);
             return t.EnterBoot();
         },
         -1, "474.000 run bootloader: break held, waiting for its end\n510.000 boot greeting 69",
         "510.285 byte 69 @38400 garbled: the port reads at 9600"},
        {"break released before the chip runs", [](SerialTest& t) { t.InstallBootloaderFile(); },
         [](SerialTest&) {
             SetTxd(1);
             SetRts(1);
             Delay(30);
             SetTxd(0);
             return ReadByte();
         },
         -1, "64.000 run bootloader: no program, waiting for calibration", ""},
        {"no break, no program", [](SerialTest& t) { t.InstallBootloaderFile(); }, noBreak, -1,
         "64.000 run bootloader: no program, waiting for calibration", ""},
        {"no break, a program in the reset slot",
         [](SerialTest& t) {
             t.InstallBootloaderFile();
             t.Memory().flash[0x2FC] = 0x8B;
             t.Memory().flash[0x2FD] = 0xCE;
         },
         noBreak, -1, "64.000 run bootloader: no break, starting the program\n64.005 run firmware", ""},
        {"jump to an erased bootloader area", [](SerialTest& t) { t.Memory().flash[0] = 0x7F; t.Memory().flash[1] = 0xC1; },
         [](SerialTest& t) { return t.EnterBoot(); }, -1, "474.000 jump to 0x180, no bootloader there: nothing runs", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.flash(*this);
        board->SetResetJumper(ResetJumper::Open);
        EXPECT_EQ(c.start(*this), c.read);
        EXPECT_EQ(ChipTrace(), c.chip);
        EXPECT_EQ(Faults(), c.faults);
        TearDown();
    }
}

TEST_F(SerialTest, FramesWriteTheirPageOrSayWhyNot)
{
    struct Case {
        const char* name;
        int page;
        int highFuse;
        int status;
        bool written;
        std::string fault;
    };
    const Case cases[] = {
        {"page 5", 5, 0xEB, 'o', true, ""},
        {"page 23, the reset slot", 23, 0xEB, 'o', true, ""},
        {"page 24, the bootloader's own", 24, 0xEB, 'r', false,
         "boot page 24 (address 0300) refused: the bootloader's own flash"},
        {"self-programming not enabled", 5, 0xFF, 'e', false,
         "boot page 5 (address 00A0) not written: SELFPRGEN unprogrammed (high fuse FF), self-programming does nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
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
        const std::string faults = Faults();
        EXPECT_EQ(faults.substr(faults.find(' ') + 1), c.fault);
        TearDown();
    }
}

TEST_F(SerialTest, FrameTimesOnTheTrace)
{
    InstallBootloaderFile();
    ASSERT_EQ(EnterBoot(), 0x69);
    Frame(5, Pattern(5));
    // The greeting is read at 510.286 ms; the last byte leaves 40 + 15 * 20
    // + 5 ms later and is in 0.260 ms after; its echo leaves 5 us after and
    // takes a byte's time; then 4.5 ms of self-programming.
    EXPECT_EQ(ChipTrace(), "474.000 run bootloader: break held, waiting for its end\n"
                           "510.000 boot greeting 69\n"
                           "860.311 boot page 5 (address 00A0) written");
}

TEST_F(SerialTest, ByteDuringSelfProgrammingOrAnEchoIsLost)
{
    struct Case {
        const char* name;
        double afterLastByteMs;   // when the PC sends 0xCB
        std::string fault;
    };
    const Case cases[] = {
        {"during the echo", 0.3, "860.846 byte CB @38400 lost: the chip is busy sending"},
        {"during self-programming", 1.5, "862.046 byte CB @38400 lost: the chip is busy self-programming"},
        {"after the page is written", 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        InstallBootloaderFile();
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
        Delay(10);
        board->CatchUp();
        EXPECT_EQ(Faults(), c.fault);
        EXPECT_EQ(Memory().flash[0x60], data[0]);
        EXPECT_EQ(ChipTrace().find("boot run") != std::string::npos, c.fault.empty());
        TearDown();
    }
}

TEST_F(SerialTest, RunCommandStartsTheProgramThroughTheResetSlot)
{
    struct Case {
        const char* name;
        bool slot;
        int answer;   // to 0x20 afterwards
        std::string last;
    };
    const Case cases[] = {
        {"slot written", true, 0x01, "run firmware"},
        {"slot erased", false, -1, "run bootloader: no program, waiting for calibration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        InstallBootloaderFile();
        ASSERT_EQ(EnterBoot(), 0x69);
        auto data = Pattern(23);
        if (!c.slot) data[28] = data[29] = 0xFF;
        Frame(23, data);
        SendByte(0xCB);
        Delay(600);
        SendByte(0x20);
        EXPECT_EQ(ReadByte(), c.answer);
        const std::string chip = ChipTrace();
        const auto run = chip.find("boot run: jump to 0x17E\n");
        ASSERT_NE(run, std::string::npos);
        EXPECT_NE(chip.find(c.last, run), std::string::npos);
        TearDown();
    }
}

TEST_F(SerialTest, CalibrationStreamIsKeptInTheEeprom)
{
    struct Case {
        const char* mode;
        int osccal;
        std::string faults;   // the first
    };
    const Case cases[] = {
        {"COM1:38400,N,8,1", 0x4A, ""},
        {"COM1:9600,N,8,1", 0xFF, "calibration: space of 0.938 ms, expected 0.234 ms: not taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SetUp();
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
        EXPECT_EQ(Memory().eeprom[63], c.osccal);
        const std::string faults = Faults();
        EXPECT_EQ(faults.substr(faults.find(' ') + 1, faults.find('\n') - faults.find(' ') - 1), c.faults);
        if (c.faults.empty()) {
            const std::string chip = ChipTrace();
            EXPECT_EQ(chip.substr(chip.rfind('\n') + 1),
                      "480.260 calibration: 20 spaces of 0.234 ms, OSCCAL 4A kept in EEPROM 3F");
        }
        TearDown();
    }
}

}  // namespace
