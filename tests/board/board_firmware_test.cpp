// The kit's interface firmware (examples/firmware) executed on the board:
// board commands, their timing on the wire, CTS following PB1, a port at
// another rate, an erased chip.
#include "serial_fixture.h"

#include <functional>

namespace {

constexpr double kChar = 10000.0 / 38400;   // ms a byte takes at 38400 baud

TEST_F(SerialTest, BoardCommandsAnswerAsTheirTableSays)
{
    const auto dc = [](double v) { return AnalogInput{WaveShape::Dc, 0, 0, v}; };
    std::vector<int> scope2;
    for (int i = 0; i < 31; ++i) scope2.insert(scope2.end(), {128, 64});
    struct Case {
        const char* name;
        std::function<void(BoardInputs&)> inputs;
        std::vector<int> send;      // each byte followed by 5 ms
        std::vector<int> answer;
    };
    const Case cases[] = {
        {"PINB: DTR on PB0, switch high on PB3", [](BoardInputs& in) { in.pb3 = true; }, {0x20}, {0x09}},
        {"PINB: outputs win over the switch", [](BoardInputs& in) { in.pb4 = true; },
         {0x11, 0x11, 0x10, 0x01, 0x20}, {0x01}},
        {"PINB: bits other than 0, 3, 4 are not taken", {}, {0x11, 0xE6, 0x10, 0xFF, 0x20}, {0x01}},
        {"ADC2 3.3 V", [&](BoardInputs& in) { in.adc2 = dc(3.3); }, {0x38}, {0x01, 0x4B}},
        {"ADC3 above full scale", [&](BoardInputs& in) { in.adc3 = dc(12); }, {0x39}, {0x03, 0xFF}},
        {"ADC3 0 V", [&](BoardInputs& in) { in.adc3 = dc(0); }, {0x39}, {0x00, 0x00}},
        {"PWM init and value answer nothing", {}, {0x12, 0x40, 0x80}, {}},
        {"unknown command", {}, {0x55}, {}},
        {"scope, one channel", [&](BoardInputs& in) { in.adc2 = dc(5.1); }, {0x64}, std::vector<int>(61, 128)},
        {"scope, two channels", [&](BoardInputs& in) { in.adc2 = dc(5.1); in.adc3 = dc(2.55); }, {0x65}, scope2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        InstallProgram();
        if (c.inputs) c.inputs(board->Inputs());
        Run();
        for (int b : c.send) {
            SendByte(b);
            Delay(5);
        }
        EXPECT_EQ(ReadAll(), c.answer);
        EXPECT_EQ(Faults(), "");
    }
}

TEST_F(SerialTest, PwmAndPortRegistersAreKept)
{
    InstallProgram();
    Run();
    for (int b : {0x12, 0x40, 0x80, 0x11, 0x19, 0x10, 0x08}) {
        SendByte(b);
        Delay(5);
    }
    board->CatchUp();
    const RunningChip& fw = Chip();
    EXPECT_TRUE(fw.PwmOn());
    EXPECT_EQ(fw.Pwm(), 0x80);
    EXPECT_EQ(fw.Ddrb(), 0x1B);   // PB1 stays the serial output
    EXPECT_EQ(fw.Portb(), 0x08);
}

// The Interface tab's slider sends only 0x40: the value alone starts the
// PWM when it is off (PB0 an output: ddrb.0 ticked), and a value sent while
// it runs changes only the duty.
TEST_F(SerialTest, PwmValueStartsThePwmWhenItIsOff)
{
    InstallProgram();
    Run();
    for (const int v : {0x11, 0x01}) {
        SendByte(v);
        Delay(5);
    }
    board->CatchUp();
    ASSERT_FALSE(Chip().PwmOn());
    for (const int v : {0x40, 0x60, 0x40, 0x20}) {
        SendByte(v);
        Delay(5);
    }
    board->CatchUp();
    EXPECT_TRUE(Chip().PwmOn());
    EXPECT_EQ(Chip().Pwm(), 0x20);
    EXPECT_EQ(Faults(), "");
}

TEST_F(SerialTest, AnswersTakeTheirTimeOnTheWire)
{
    InstallProgram();
    Run();
    struct Case {
        int command;
        double firstMs;   // from the write to the first answer byte, at most
        int bytes;
        double waitMs;    // the PC's wait before it finds them all
    };
    // The code answers from the middle of the command's stop bit, after a
    // conversion (13 or, the first, 25 cycles of the 150 kHz ADC clock).
    const Case cases[] = {
        {0x20, 2 * kChar + 0.03, 1, 0},
        {0x38, 2 * kChar + 0.2, 2, 1},
        {0x64, 2 * kChar + 0.15, 61, 200},
        {0x65, 2 * kChar + 0.15, 62, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ClearBuffer();
        const double t0 = TimeRead();
        SendByte(c.command);
        EXPECT_GE(ReadByte(), 0);
        EXPECT_LE(TimeRead() - t0, c.firstMs);
        EXPECT_GE(TimeRead() - t0, 2 * kChar - 0.02);
        Delay(c.waitMs);
        EXPECT_EQ(InBufferCount(), c.bytes - 1);
        Delay(300);
    }
    EXPECT_EQ(Faults(), "");
}

TEST_F(SerialTest, AnswersStillOnTheWireDieWithTheChip)
{
    struct Case {
        const char* name;
        std::function<void(VirtualBoard&)> stop;
    };
    const Case cases[] = {
        {"supply off", [](VirtualBoard&) { SetRts(0); SetDtr(0); }},
        {"RES to GND", [](VirtualBoard& b) { b.SetResetJumper(ResetJumper::Gnd); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        InstallProgram();
        Run();
        SendByte(0x64);
        Delay(50);          // about 17 samples have arrived, one every 3 ms
        c.stop(*board);
        const int arrived = InBufferCount();
        EXPECT_GE(arrived, 15);
        EXPECT_LE(arrived, 18);
        Delay(300);
        EXPECT_EQ(InBufferCount(), arrived);
    }
}

TEST_F(SerialTest, CtsFollowsTheChipsSerialOutput)
{
    InstallProgram();
    board->Inputs().pb3 = true;
    Run();                         // PINB 0x09: bits 1 0 0 1 0 0 0 0
    EXPECT_EQ(GetCts(), 0);        // idle
    SendByte(0x20);
    // The start bit: the first CTS high after the command's byte.
    Delay(kChar * 0.95);
    while (GetCts() == 0) Delay(0.002);
    const double start = TimeRead();
    std::string levels;
    for (int bit = 0; bit < 10; ++bit) {
        Delay(start + (bit + 0.5) * kChar / 10 - TimeRead());
        levels += GetCts() ? '1' : '0';
    }
    EXPECT_EQ(levels, "1011011110");   // start bit high, data inverted, stop low
    Delay(1);
    EXPECT_EQ(GetCts(), 0);
    EXPECT_EQ(ReadByte(), 0x09);
}

TEST_F(SerialTest, NothingAnswersWrongRateOrErasedChip)
{
    struct Case {
        const char* name;
        bool program;
        int fuseLow;
        const char* mode;
        int answer;   // to 0x20
        std::string faults;
    };
    // The code's soft UART runs at 38400 baud on 4.8 MHz only: at 1.2 MHz
    // the command is misread and the answer comes at 9600.
    const Case cases[] = {
        {"port at 9600: the firmware misreads the byte", true, 0x79, "COM1:9600,N,8,1", -1, ""},
        {"fresh fuses: 1.2 MHz", true, 0x6A, "COM1:38400,N,8,1", -1, ""},
        {"external clock selected", true, 0x68, "COM1:38400,N,8,1", -1,
         "0.000 no clock: low fuse 68 selects an external clock, nothing runs"},
        {"erased flash", false, 0x79, "COM1:38400,N,8,1", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        if (c.program) InstallProgram();
        Memory().fuseLow = static_cast<std::uint8_t>(c.fuseLow);
        CloseCom();
        ASSERT_EQ(OpenCom(c.mode), 1);
        board->GetTrace().Clear();
        Run();
        SendByte(0x20);
        EXPECT_EQ(ReadByte(), c.answer);
        EXPECT_EQ(Faults(), c.faults);
    }
}

}  // namespace
