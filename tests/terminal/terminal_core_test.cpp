// The terminal's core on the recording port: key entry, the receive line
// rules, the reopen at a chosen rate.
#include "testbench/core/terminal.h"

#include "frame/port_setting.h"
#include "serial/posix_port.h"
#include "serial/serial_line.h"
#include "tests/support/recording_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Decimal numbers from..to, each with its blank: "65 66 67 ".
std::string Numbers(int from, int to)
{
    // The blank after the last number stays, because the number memo ends each number with one.
    // Numbers(65, 67) gives "65 66 67 ".
    std::string s;
    for (int b = from; b <= to; ++b) s += std::to_string(b) + " ";
    return s;
}

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// A line of the byte memo: what goes out on Enter, or which word keeps
// the whole line back.
TEST(TerminalKeys, ByteLineSendsEveryByteOrNone)
{
    // sent is the port's trace, W and two hex digits for each byte. refused names the word that
    // held the line back. tooLarge separates a number above 255, such as 300 or 0x100, from a word
    // that is no number in an accepted form, such as 4a or -1.
    struct Case {
        const char* line;
        const char* sent;
        const char* refused;
        bool tooLarge;
    } cases[] = {
        {"65", "W41", "", false},
        {"0 255 007", "W00 WFF W07", "", false},
        {"0x41 0X4f 0xff 0x0", "W41 W4F WFF W00", "", false},
        {"  72\t105  13 ", "W48 W69 W0D", "", false},
        {"", "", "", false},
        {"   ", "", "", false},
        {"65 300 66", "", "300", true},
        {"256", "", "256", true},
        {"999999999999999999999", "", "999999999999999999999", true},
        {"0x100", "", "0x100", true},
        {"65 4a", "", "4a", false},
        {"0x", "", "0x", false},
        {"0xg1", "", "0xg1", false},
        {"-1", "", "-1", false},
        {"12,13", "", "12,13", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The recording port has to stand before OpenCom, so that the open lands on it. The Take
        // after the open drops what opening traced, which leaves only the line's own bytes to
        // compare.
        FakePort fake;
        OpenCom("COM1:38400,N,8,1");
        fake.Take();
        // In "65 300 66" the 65 is valid and comes first, yet the trace must stay empty: the whole
        // line is parsed before a byte goes out.
        const ByteLine parsed = SendByteLine(c.line);
        EXPECT_EQ(fake.Take(), c.sent);
        EXPECT_EQ(parsed.refused, c.refused);
        EXPECT_EQ(parsed.tooLarge, c.tooLarge);
    }
}

TEST(TerminalKeys, TextEntrySendsEachCharacter)
{
    struct Case {
        const char* name;
        std::u16string keys;
        const char* sent;
    } cases[] = {
        {"Hi Enter", u"Hi\r", "W48 W69 W0D"},
        {"Backspace and Tab", u"\b\t", "W08 W09"},
        {"Latin-1 and euro", u"\u00e4\u00ff\u20ac", "WE4 WFF W80"},
        {"no byte for it", u"\u4e2d", "W3F"},
        {"surrogate pair: one ?", u"\U0001F600", "W3F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePort fake;
        OpenCom("COM1:38400,N,8,1");
        // Goes by UTF-16 units, as key events arrive. U+1F600 is two units and so two presses, but
        // only one 3F may go out for the pair.
        for (char16_t k : c.keys) TextEntryPress(k);
        EXPECT_EQ(fake.Take(), c.sent);
    }
}

// One poll on empty memos. bin and text are the complete line lists afterwards, binLine and
// textLine the index of the line that takes the next byte. An untouched memo already holds one
// empty line, hence {""} and 0 when nothing waits.
struct ReceiveCase {
    const char* name;
    std::vector<int> bytes;  // waiting at the tick
    Lines bin;
    int binLine;
    Lines text;  // raw stored bytes
    int textLine;
    // Q is the number of bytes waiting, r a byte read, C a look at CTS. Each byte costs a Q before
    // and after its read. A last Q0 ends the loop, and CTS is asked twice even when nothing came.
    const char* trace;  // "" = not compared
};

TEST(TerminalReceive, LineRules)
{
    std::vector<int> letters;
    for (int b = 'A'; b <= 'Z'; ++b) letters.push_back(b);
    letters.push_back('a');
    // A number line ends once it is longer than 40 characters: ten "200 " make 40 and leave room,
    // the eleventh makes 44; fourteen two-digit numbers or twenty-one zeros make 42. A text line
    // ends after 26 characters or after a CR, which it keeps. A CR as the 26th character meets
    // both rules and must open one new line, not two. LF gets a number but no place in the text.
    const ReceiveCase cases[] = {
        {"O K CR LF",
         {79, 75, 13, 10},
         {"79 75 13 10 "},
         0,
         {"OK\r", ""},
         1,
         "Q4 r4F Q3 Q3 r4B Q2 Q2 r0D Q1 Q1 r0A Q0 Q0 C0 C0"},
        {"eleven 200s, then a twelfth",
         std::vector<int>(12, 200),
         {Repeat("200 ", 11), "200 "},
         1,
         {std::string(12, '\xC8')},
         0,
         ""},
        {"26 letters, then a 27th",
         letters,
         {Numbers(65, 78), Numbers(79, 90) + "97 "},
         1,
         {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "a"},
         1,
         ""},
        {"one-digit numbers: 21 to a line",
         std::vector<int>(22, 0),
         {Repeat("0 ", 21), "0 "},
         1,
         {std::string(22, '\0')},
         0,
         ""},
        {"CR ends a full text line only once",
         {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
          'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 13},
         {Numbers(65, 78), Numbers(79, 89) + "13 "},
         1,
         {"ABCDEFGHIJKLMNOPQRSTUVWXY\r", ""},
         1,
         ""},
        {"nothing waiting", {}, {""}, 0, {""}, 0, "Q0 C0 C0"},
    };
    for (const ReceiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePort fake;
        OpenCom("COM1:38400,N,8,1");
        // The bytes go in after the open and before the poll, as if they had arrived between two
        // ticks.
        fake.log->rx.assign(c.bytes.begin(), c.bytes.end());
        fake.Take();
        ReceiveMemos memos;
        const PollResult r = ReceivePoll(memos);
        EXPECT_EQ(memos.binIn.lines, c.bin);
        EXPECT_EQ(memos.binIn.current, c.binLine);
        EXPECT_EQ(memos.textIn.lines, c.text);
        EXPECT_EQ(memos.textIn.current, c.textLine);
        EXPECT_EQ(r.shown, static_cast<int>(c.bytes.size()));
        EXPECT_FALSE(r.purged);
        if (*c.trace) {
            EXPECT_EQ(fake.Take(), c.trace);
        }
    }
}

TEST(TerminalReceive, BacklogAbove500IsPurgedAfterOneByte)
{
    FakePort fake;
    OpenCom("COM1:38400,N,8,1");
    fake.log->rx.assign(600, 7);
    fake.log->cts = [] { return true; };
    fake.Take();
    ReceiveMemos memos;
    const PollResult r = ReceivePoll(memos);
    // The count after the first read, 599, is above 500, so the rest is thrown away. Q0 then ends
    // the loop, and the byte already read still reaches both memos.
    EXPECT_EQ(fake.Take(), "Q600 r07 Q599 P Q0 C1 C1");
    EXPECT_EQ(r.shown, 1);
    EXPECT_TRUE(r.purged);
    EXPECT_EQ(r.ctsIn, 1);
    EXPECT_EQ(r.ctsPorts, 1);
    EXPECT_EQ(memos.binIn.lines, Lines{"7 "});
    EXPECT_EQ(memos.textIn.lines, Lines{"\x07"});
}

// The window updates only the lines a tick reports.
TEST(TerminalReceive, ReportsTheLinesThatChanged)
{
    FakePort fake;
    OpenCom("COM1:38400,N,8,1");
    ReceiveMemos memos;
    fake.log->rx.assign(15, 'x');  // bin: 11 on line 0, 4 on line 1; text: line 0
    ReceivePoll(memos);
    fake.log->rx.assign(12, 'y');  // bin from line 1; text from line 0 into line 1
    const PollResult r = ReceivePoll(memos);
    EXPECT_EQ(r.binFrom, 1);
    EXPECT_EQ(r.textFrom, 0);
    EXPECT_EQ(memos.textIn.lines.size(), 2u);
    // Nothing is waiting now; -1 stands for no change, since 0 is a valid line.
    const PollResult none = ReceivePoll(memos);
    EXPECT_EQ(none.binFrom, -1);
    EXPECT_EQ(none.textFrom, -1);
    const int binLine = memos.binIn.current;
    fake.log->rx.assign(1, 10);  // LF: bin changes, text does not
    const PollResult lf = ReceivePoll(memos);
    EXPECT_EQ(lf.binFrom, binLine);
    EXPECT_EQ(lf.textFrom, -1);
}

// A long session keeps the newest kMemoLineCap lines of each memo; the poll
// tells how many went, and where its changed lines now start.
TEST(TerminalReceive, MemosKeepTheirNewestLines)
{
    FakePort fake;
    OpenCom("COM1:38400,N,8,1");
    ReceiveMemos memos;
    const auto poll = [&](const std::string& bytes) {
        fake.log->rx.assign(bytes.begin(), bytes.end());  // at most 500: no purge
        return ReceivePoll(memos);
    };
    // Each CR closes a text line, so 4 * 400 + 399 gives 1999 closed lines and the open one:
    // exactly the cap, with nothing dropped yet.
    for (int i = 0; i < 4; ++i) poll(std::string(400, '\r'));
    const PollResult full = poll(std::string(399, '\r'));  // 1 + 1999 text lines
    EXPECT_EQ(full.textDropped, 0);
    EXPECT_EQ(static_cast<int>(memos.textIn.lines.size()), kMemoLineCap);

    const int binLines = static_cast<int>(memos.binIn.lines.size());
    const PollResult r = poll("a\rb\rc\rd\re\r");  // five more lines: the five oldest go
    EXPECT_EQ(r.textDropped, 5);
    // Counted before the drop. The old last line was 1999; with five lines gone from the top it is
    // 1994, which is where "a\r" is found below. Whoever uses textFrom with textDropped has to
    // keep this order.
    EXPECT_EQ(r.textFrom, kMemoLineCap - 1);  // the line that was last before the poll
    EXPECT_EQ(static_cast<int>(memos.textIn.lines.size()), kMemoLineCap);
    EXPECT_EQ(memos.textIn.current, kMemoLineCap - 1);
    EXPECT_EQ(memos.textIn.lines[kMemoLineCap - 6], "a\r");
    EXPECT_EQ(memos.textIn.lines[kMemoLineCap - 2], "e\r");
    EXPECT_EQ(memos.textIn.lines.back(), "");
    EXPECT_EQ(r.binDropped, 0);  // far fewer number lines
    EXPECT_EQ(r.binFrom, binLines - 1);

    // The number memo reaches its cap as well.
    for (int i = 0; i < 1000 && static_cast<int>(memos.binIn.lines.size()) < kMemoLineCap; ++i)
        poll(std::string(400, '\r'));
    const PollResult bin = poll(std::string(400, '\r'));
    EXPECT_EQ(static_cast<int>(memos.binIn.lines.size()), kMemoLineCap);
    EXPECT_EQ(bin.binFrom, kMemoLineCap - 1);
    EXPECT_GT(bin.binDropped, 0);
    EXPECT_EQ(memos.binIn.current, kMemoLineCap - 1);
}

TEST(TerminalReceive, NoPortNoBytes)
{
    FakePort fake;
    CloseCom();
    ReceiveMemos memos;
    const PollResult r = ReceivePoll(memos);
    EXPECT_EQ(r.shown, 0);
    // Without a port the poll leaves the memos as they were.
    EXPECT_TRUE(memos.binIn.Empty());
    EXPECT_EQ(r.ctsIn, 0);
}

TEST(TerminalDisplay, EveryByteIsOneVisibleCharacter)
{
    struct Case {
        int byte;
        // Bytes 0 to 31 show as the control pictures from U+2400 on, 127 as U+2421. 0x80 to 0x9F
        // follow Windows-1252, where 0x81 has no character and becomes U+FFFD. From 0xA0 on, byte
        // and code point are equal.
        char16_t shown;
    } cases[] = {
        {0, 0x2400}, {10, 0x240A}, {13, 0x240D}, {31, 0x241F}, {32, u' '},
        {'A', u'A'}, {127, 0x2421}, {0x80, 0x20AC}, {0x81, 0xFFFD}, {0x9F, 0x0178},
        {0xA0, 0xA0}, {0xE4, 0xE4}, {0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(DisplayChar(static_cast<std::uint8_t>(c.byte)), c.shown);
    }
    EXPECT_EQ(DisplayLine("OK\r"), u"OK\u240D");
    // What the text entry sends for a shown character comes back as it.
    for (int b = 32; b < 256; ++b) {
        // 127 shows as a picture, not as a typed character, and U+FFFD stands for several bytes,
        // so neither leads back to its byte.
        if (b == 127 || DisplayChar(static_cast<std::uint8_t>(b)) == 0xFFFD) continue;
        EXPECT_EQ(TextKeyByte(DisplayChar(static_cast<std::uint8_t>(b))), b) << b;
    }
}

struct ReopenCase {
    const char* name;
    int port;
    const char* rate;
    bool dtr, rts, txd;
    int result;
    // A refused rate leaves the 38400 of the first open. The boxes are applied all the same, which
    // is why those rows still trace R1.
    long baud;  // the fake's rate afterwards
    bool open;
    // Only ticked boxes leave an entry: D for DTR, R for RTS, T for the break that txd sets.
    const char* trace;
};

TEST(TerminalReopen, BaudSelChangeReopensTheSamePort)
{
    const ReopenCase cases[] = {
        {"9600 with the boxes as created", 1, "9600", false, true, false, 1, 9600, true, "R1"},
        {"115200, all boxes ticked", 1, "115200", true, true, true, 1, 115200, true, "D1 R1 T1"},
        {"no box ticked", 1, "300", false, false, false, 1, 300, true, ""},
        {"partly typed text: refused, old rate kept", 1, "96x", false, true, false, 0, 38400, true,
         "R1"},
        {"empty text: refused", 1, "", false, true, false, 0, 38400, true, "R1"},
        {"no port selected", 0, "9600", false, true, false, 0, 38400, false, ""},
    };
    for (const ReopenCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePort fake;
        PortNumber = 1;
        ASSERT_EQ(OpenSelectedPort(kKorvatestPort), 1);
        fake.Take();
        // Set only after the open, so the row with port 0 starts with port 1 open and must find it
        // closed afterwards.
        PortNumber = c.port;
        EXPECT_EQ(ReopenAtRate(PortNumber, c.rate, c.dtr, c.rts, c.txd), c.result);
        EXPECT_EQ(fake.Take(), c.trace);
        EXPECT_EQ(fake.log->baud, c.baud);
        EXPECT_EQ(ComOpen(), c.open);
        if (c.open) {
            EXPECT_EQ(fake.log->dtr, c.dtr);
            EXPECT_EQ(fake.log->rts, c.rts);
            EXPECT_EQ(fake.log->brk, c.txd);
            EXPECT_EQ(fake.log->readMs, 3);   // a read waits at most 3 ms
            EXPECT_EQ(fake.log->writeMs, 12);
        }
        EXPECT_EQ(PortNumber, c.port);
        EXPECT_EQ(CheckedPort(), 1);  // the COM menu mark stays
    }
    // PortNumber is global and the last row left it at 0; later tests get the usual port back.
    PortNumber = 1;
}

TEST(TerminalReopen, EveryListedRateIsAPosixRate)
{
    for (const char* rate : kBaudRates) {
        unsigned speed = 0;
        EXPECT_TRUE(PosixSpeedFor(std::stol(rate), speed)) << rate;
    }
    unsigned speed = 0;
    // 96 is a number but no line rate. Typing "9600" into the rate box passes through it.
    EXPECT_FALSE(PosixSpeedFor(96, speed));
}

TEST(TerminalReopen, ReadWaitsThreeMilliseconds)
{
    FakePort fake;
    PortNumber = 1;
    ReopenAtRate(1, "9600", false, true, false);
    fake.Take();
    // -1 cannot be mistaken for a received byte, 0 to 255. The +3 in the trace is the time the
    // read waited before giving up.
    EXPECT_EQ(ReadByte(), -1);
    EXPECT_EQ(fake.Take(), "+3 r-");
}

}  // namespace
