#include "isp/isp_link.h"
#include "serial/serial_line.h"
#include "tests/support/adapter_kinds.h"
#include "tests/support/recording_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Bar : ProgressSink {
    int max = -1, position = -1;
    std::vector<int> steps;
    FakePort* trace = nullptr;  // when set, each step is noted there ("bar1")
    void SetMax(int m) override { max = m; }
    void SetPosition(int p) override
    {
        position = p;
        steps.push_back(p);
        if (trace) trace->Note("bar" + std::to_string(p));
    }
};

class IspLink : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1); port.Take(); }
    FakePort port;
};

// The bytes clocked out on DTR, read back from a trace: the DTR level at
// each rising clock edge, eight edges a byte.
std::vector<int> BytesOnWire(const std::string& trace)
{
    std::vector<int> bytes;
    int dtr = 0, bits = 0, value = 0;
    static const std::regex token(R"(\S+)");
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), token); it != std::sregex_iterator();
         ++it) {
        const std::string t = it->str();
        if (t == "D1") dtr = 1;
        if (t == "D0") dtr = 0;
        if (t == "T1") {
            value = value * 2 + dtr;
            if (++bits == 8) {
                bytes.push_back(value);
                bits = value = 0;
            }
        }
    }
    return bytes;
}

int Count(const std::string& trace, const std::string& token)
{
    int n = 0;
    std::istringstream in(trace);
    for (std::string t; in >> t;) n += t == token;
    return n;
}

TEST_F(IspLink, TransferClocksMsbFirstWithThreeWaitsPerBit)
{
    IspTransfer(0xAC);
    EXPECT_EQ(port.Take(),
              "D1 +0.11 T1 +0.11 C0 T0 +0.11 D0 +0.11 T1 +0.11 C0 T0 +0.11 "
              "D1 +0.11 T1 +0.11 C0 T0 +0.11 D0 +0.11 T1 +0.11 C0 T0 +0.11 "
              "D1 +0.11 T1 +0.11 C0 T0 +0.11 D1 +0.11 T1 +0.11 C0 T0 +0.11 "
              "D0 +0.11 T1 +0.11 C0 T0 +0.11 D0 +0.11 T1 +0.11 C0 T0 +0.22 D1");
    EXPECT_TRUE(port.log->dtr);
    EXPECT_FALSE(port.log->brk);
    EXPECT_NEAR(TimeRead(), 25 * 0.11, 1e-6);
}

// A wait that ends late (the process lost the processor) before a DTR write
// that leaves the line where it was: the clock's low time still counts from
// its fall, so the rise comes two paces after it and the lateness is not
// added to the byte. Where DTR moves, its level before the rise lasts the
// whole pace after its late change.
TEST_F(IspLink, ALateWaitBeforeAnUnmovedDtrIsNotAddedToTheByte)
{
    struct Case {
        int value;
        const char* firstTwoBits;
    } const cases[] = {
        {0x00, "D0 +0.11 T1 +0.11 C0 T0 +0.16 D0 +0.06 T1 +0.11 C0 T0 "},
        {0x40, "D0 +0.11 T1 +0.11 C0 T0 +0.16 D1 +0.11 T1 +0.11 C0 T0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        int spins = 0;
        // The third wait (before bit 6's DTR write) ends 0.05 ms late.
        port.clock.listener = [&](const std::string& what) {
            if (what == "spin" && ++spins == 3) port.clock.Advance(0.05);
        };
        IspTransfer(c.value);
        port.clock.listener = nullptr;
        EXPECT_EQ(port.Take().substr(0, std::string(c.firstTwoBits).size()), c.firstTwoBits);
    }
}

TEST_F(IspLink, ReceivedByteFollowsCts)
{
    port.log->cts = [] { return 1; };
    IspTransfer(0x00);
    EXPECT_EQ(IspReceived, 255);
    port.log->cts = [] { return 0; };
    IspTransfer(0xFF);
    EXPECT_EQ(IspReceived, 0);
    // CTS sampled while the clock is high, MSB first: 1,0,1,0,0,1,1,0.
    int n = 0;
    port.log->cts = [&n] { return (0xA6 >> (7 - n++)) & 1; };
    IspTransfer(0x00);
    EXPECT_EQ(IspReceived, 0xA6);
}

TEST_F(IspLink, InstructionSendsFourBytesAndKeepsWhatCameBack)
{
    // The chip returns each byte while the next is clocked, then 0x5A.
    const int back[4] = {0x00, 0xAC, 0xA8, 0x5A};
    int bit = 0;
    port.log->cts = [&] {
        const int b = bit++;
        return (back[b / 8] >> (7 - b % 8)) & 1;
    };
    IspEcho echo;
    EXPECT_EQ(IspInstruction(0xAC, 0xA8, 0xEB, 0x12, &echo), 0x5A);
    EXPECT_EQ(IspReceived, 0x5A);
    EXPECT_EQ(echo.second, 0xAC);
    EXPECT_EQ(echo.third, 0xA8);
    EXPECT_TRUE(echo.Of(0xAC, 0xA8));
    EXPECT_FALSE(echo.Of(0xAC, 0xA0));
    EXPECT_EQ(BytesOnWire(port.Take()), (std::vector<int>{0xAC, 0xA8, 0xEB, 0x12}));
}

TEST_F(IspLink, FlashPagesFollowHighestAddress)
{
    struct Case {
        std::uint16_t highest;
        int pages;
        std::vector<int> lastWrite;
    };
    const Case cases[] = {
        {0, 1, {0x4C, 0x00, 0x00, 0x00}},    {31, 1, {0x4C, 0x00, 0x00, 0x00}},
        {32, 2, {0x4C, 0x00, 0x10, 0x00}},   {33, 2, {0x4C, 0x00, 0x10, 0x00}},
        {1023, 32, {0x4C, 0x01, 0xF0, 0x00}}, {17 * 32, 18, {0x4C, 0x01, 0x10, 0x00}},
    };
    std::uint8_t image[1024];
    for (int i = 0; i < 1024; ++i) image[i] = static_cast<std::uint8_t>(i * 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highest);
        Bar bar;
        IspWriteFlash(image, sizeof image, c.highest, bar, false);
        const std::vector<int> bytes = BytesOnWire(port.Take());
        ASSERT_EQ(bytes.size(), static_cast<size_t>(c.pages * 33 * 4));
        EXPECT_EQ(std::vector<int>(bytes.end() - 4, bytes.end()), c.lastWrite);
        EXPECT_EQ(bar.max, c.pages);
        EXPECT_EQ(bar.position, c.pages);
        // Word 5 of the last page: low byte load, then high byte load.
        const int p = c.pages - 1, base = (p * 33 + 10) * 4;
        EXPECT_EQ(std::vector<int>(bytes.begin() + base, bytes.begin() + base + 8),
                  (std::vector<int>{0x40, 0x00, 5, image[32 * p + 10], 0x48, 0x00, 5, image[32 * p + 11]}));
    }
}

TEST_F(IspLink, PageEndsWithBusyWaitSleepProgressAndPurge)
{
    // After the page write: a 10 ms busy wait, a 10 ms sleep, the progress
    // bar, and the purge where asked for.
    std::uint8_t image[32] = {};
    Bar bar;
    bar.trace = &port;
    port.TraceWaits();
    IspWriteFlash(image, sizeof image, 0, bar, true);
    std::string trace = port.Take();
    EXPECT_TRUE(trace.ends_with("T0 spin +0.11 spin +0.11 D1 spin +10 sleep +10 bar1 P")) << trace.substr(trace.size() - 50);
    IspWriteFlash(image, sizeof image, 0, bar, false);
    trace = port.Take();
    EXPECT_TRUE(trace.ends_with("T0 spin +0.11 spin +0.11 D1 spin +10 sleep +10 bar1")) << trace.substr(trace.size() - 50);
}

TEST_F(IspLink, BytesPastTheImageAreSentErased)
{
    std::uint8_t image[40];
    for (auto& b : image) b = 0x12;
    Bar bar;
    IspWriteFlash(image, sizeof image, 63, bar, false);  // page 1 runs past byte 39
    const std::vector<int> bytes = BytesOnWire(port.Take());
    const int page1 = 33 * 4;
    EXPECT_EQ(bytes[page1 + 3], 0x12);             // byte 32
    EXPECT_EQ(bytes[page1 + 4 * 4 * 2 + 3], 0xFF);  // byte 40
}

TEST_F(IspLink, FusesSendValueTwiceAndReportTheEcho)
{
    struct Case {
        int high, low;
        bool pause;
        std::string waits;  // time between the two instructions
    };
    for (const Case& c : {Case{0xEB, 0x79, true, "+20"}, Case{0xEB, 0x6A, false, "+10"}}) {
        SCOPED_TRACE(c.low);
        const double t0 = TimeRead();
        EXPECT_FALSE(IspWriteFuses(c.high, c.low, c.pause));
        EXPECT_NEAR(TimeRead() - t0, 8 * 2.75 + (c.pause ? 30 : 20), 1e-9);
        const std::string trace = port.Take();
        EXPECT_EQ(BytesOnWire(trace), (std::vector<int>{0xAC, 0xA8, c.high, c.high, 0xAC, 0xA0, c.low, c.low}));
        EXPECT_NE(trace.find("D1 " + c.waits + " D1"), std::string::npos) << trace;
    }
}


// Through a USB adapter (the port names its kind; the recording port's
// operations take no time, so the link's own waits show): only changes
// that change a line are sent, and CTS is read just before the clock
// falls, for ch340 and pl2303 (and an adapter of unknown kind, which may
// be one) no sooner than two report intervals and the chip's answer time
// (2.11 ms) after the falling edge the chip answered.
TEST_F(IspLink, ThroughAnAdapterCtsIsReadOnlyOnceItCanBeFresh)
{
    // IspTransfer(0xAC) = 1010 1100
    const char* const fresh =
        "D1 +0.11 T1 +0.11 C0 T0 +0.11 D0 +0.11 T1 +0.11 C0 T0 +0.11 D1 +0.11 T1 +0.11 C0 T0 "
        "+0.11 D0 +0.11 T1 +0.11 C0 T0 +0.11 D1 +0.11 T1 +0.11 C0 T0 +0.11 T1 +0.11 C0 T0 "
        "+0.11 D0 +0.11 T1 +0.11 C0 T0 +0.11 T1 +0.11 C0 T0 +0.22 D1";
    const char* const fromReports =
        "D1 +0.11 T1 +0.11 C0 T0 +0.11 D0 +0.11 T1 +1.89 C0 T0 +0.11 D1 +0.11 T1 +1.89 C0 T0 "
        "+0.11 D0 +0.11 T1 +1.89 C0 T0 +0.11 D1 +0.11 T1 +1.89 C0 T0 +0.11 T1 +2 C0 T0 "
        "+0.11 D0 +0.11 T1 +1.89 C0 T0 +0.11 T1 +2 C0 T0 +0.22 D1";
    const struct {
        const char* name;
        const char* trace;
    } rows[] = {
        {"ftdi", fresh}, {"cp210x", fresh}, {"ch340", fromReports}, {"pl2303", fromReports},
        {"cdc", fromReports}, {"unknown", fromReports},
    };
    std::vector<std::string> texts;
    for (const auto& row : rows) texts.emplace_back(row.name);
    ExpectRowForEveryKind(texts, [](const AdapterTraits& t) { return t.usb; });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AdapterKind kind{};
        ASSERT_TRUE(AdapterFromName(row.name, kind));
        port.log->adapter = kind;
        SetDtr(0);
        Delay(5);
        port.Take();
        IspTransfer(0xAC);
        EXPECT_EQ(port.Take(), row.trace);
    }
}

// Through an adapter an instruction reads CTS only for the bytes whose
// answer is asked for, and leaves DTR up only at its end; the loads of a
// page read nothing at all.
TEST_F(IspLink, ThroughAnAdapterAnswersNotNeededAreNotRead)
{
    port.log->adapter = AdapterKind::Cp210x;
    IspEcho echo;
    IspInstruction(0x20, 0x00, 0x05, 0x00, &echo, kAnswerData);
    std::string trace = port.Take();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), 'C'), 8) << trace;
    EXPECT_EQ(BytesOnWire(trace), (std::vector<int>{0x20, 0x00, 0x05, 0x00}));
    EXPECT_TRUE(trace.ends_with("T0 +0.22 D1")) << trace;
    // 0x20 0x00 0x05 0x00 as one stream: DTR rises for 0x20's bit 5 and
    // 0x05's bits 2 and 0, and once more at the end.
    EXPECT_EQ(Count(trace, "D1"), 4) << trace;
    EXPECT_EQ(Count(trace, "D0"), 3) << trace;

    Bar bar;
    std::uint8_t image[32] = {};
    IspWriteFlash(image, sizeof image, 0, bar, false);
    trace = port.Take();
    // 32 loads without a read, then the page write's echo (16 bits).
    EXPECT_EQ(std::count(trace.begin(), trace.end(), 'C'), 16) << trace;
    EXPECT_EQ(BytesOnWire(trace).size(), 33u * 4);

    // On the PC's own UART every bit is read, as ever.
    port.log->adapter = AdapterKind::Native;
    IspInstruction(0x20, 0x00, 0x05, 0x00, &echo, kAnswerData);
    trace = port.Take();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), 'C'), 32) << trace;
}

}  // namespace
