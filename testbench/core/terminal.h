// The "Terminal" tab without the widgets: bytes typed as decimal numbers or
// as text go out through the serial line unit; received bytes go into two
// line lists, MemoBinIn (decimal numbers) and MemoTextIn (the bytes
// themselves), by the line rules of the receive poll; a chosen rate reopens
// the port. The window shows the lines the poll reports as changed.
#pragma once

#include <cstdint>
#include <string>
#include <deque>
#include <vector>

// A receive memo keeps its newest lines only, so that a long session holds
// its memory flat: at 38400 baud MemoBinIn fills about 350 lines a second,
// MemoTextIn about 150. The window's memos keep the same number.
constexpr int kMemoLineCap = 2000;

// One receive memo: its lines and the index of the line that grows
// (BinInLine, TextInLine), which is always the last one. A deque, so that
// a long session never moves all its lines at once.
using Lines = std::deque<std::string>;
struct MemoLines {
    Lines lines{std::string()};
    int current = 0;

    void Clear();
    bool Empty() const { return lines.size() == 1 && lines[0].empty(); }
    // A new last line; true when the oldest line went for it (the cap).
    bool NewLine();
};

// MemoBinIn holds "65 " per byte. MemoTextIn holds each byte but 10 as one
// stored character (its raw code; DisplayChar says how it is shown), so
// the line rules count bytes.
struct ReceiveMemos {
    MemoLines binIn;
    MemoLines textIn;

    void Clear();  // ClearClick and the tab entry: both empty, indices 0
};

// BaudSel's items; item 7, "38400", is shown from the window's creation.
inline constexpr const char* kBaudRates[] = {"300",  "600",   "1200",  "2400",  "4800",
                                             "9600", "19200", "38400", "115200"};
constexpr int kBaudSelStart = 7;

constexpr int kBinLineLimit = 40;    // a MemoBinIn line ends once longer
constexpr int kTextLineLimit = 25;   // a MemoTextIn line ends once longer
constexpr int kReceiveBacklog = 500; // more waiting than this is purged

// What one receive poll did. Lines from binFrom (textFrom) to the end of
// the memo changed or are new, counted as the memo stood before the poll;
// -1 when the memo did not change. binDropped (textDropped) oldest lines
// went meanwhile for the cap, so the memo's line binFrom is now line
// binFrom - binDropped (or gone, when that is below 0).
struct PollResult {
    int binFrom = -1;
    int textFrom = -1;
    int binDropped = 0;
    int textDropped = 0;
    int shown = 0;        // bytes read and put into the memos
    bool purged = false;  // the backlog was discarded
    int ctsIn = 0;        // first GetCts: CTSin
    int ctsPorts = 0;     // second GetCts: the Ports tab's CheckBoxCTS
};

// Steps 2 to 6 of the poll for one byte b (0..255): the line rules.
void ShowReceivedByte(ReceiveMemos& memos, int b, PollResult& result);

// Timer1Timer without the widgets: every waiting byte into the memos, the
// purge above kReceiveBacklog waiting bytes, then the two CTS reads. A
// read that yields no byte although the queue said there was one ends the
// loop (a device that vanished must not hang the window).
PollResult ReceivePoll(ReceiveMemos& memos);

// A line typed into MemoBinOut, sent when Enter is pressed in it: bytes
// separated by blanks, each a decimal number 0 to 255 or a hexadecimal one
// 0x00 to 0xFF ("0x41", "0XfF"). A line with a word that is no byte is
// sent not at all, so nothing goes out that the line does not show.
struct ByteLine {
    std::vector<std::uint8_t> bytes;  // every byte of the line; none when one is refused
    std::string refused;              // the first word that is no byte; "" when none is
    bool tooLarge = false;            // refused is a number above 255
};
ByteLine ParseByteLine(const std::string& line);
// Memo1OnkeyPress on Enter: ParseByteLine, and SendByte for each byte
// when none is refused. An empty line sends nothing.
ByteLine SendByteLine(const std::string& line);

// The byte a character typed into MemoTextOut sends: its code up to 255,
// the Windows-1252 code for the typographic characters that set places at
// 0x80..0x9F (so typing € sends 0x80, as MemoTextIn shows 0x80 as €), '?'
// for any other character (the first half of a surrogate pair included),
// and -1 (nothing) for the second half of a pair.
int TextKeyByte(char16_t key);
// Memo3OnkeyPress: SendByte(TextKeyByte(key)) when there is a byte.
void TextEntryPress(char16_t key);

// How MemoTextIn shows a received byte, one character each: codes 0..31 as
// the control pictures U+2400..U+241F (13 shows as ␍), 127 as ␡, 0x80..0x9F
// as Windows-1252 (U+FFFD for its five unassigned codes), the rest as
// Latin-1. Nothing shown breaks a line or acts as a control.
char16_t DisplayChar(std::uint8_t b);
std::u16string DisplayLine(const std::string& raw);

// BaudSelChange without the widgets: OpenCom with "COM<port>:<rate>,N,8,1"
// (the rate text unchanged), then DTR, RTS, break on for the ticked boxes
// only, then SetTimeouts(2). Returns OpenCom's result, which the tab does
// not show; a refused rate leaves the port open with its previous settings.
int ReopenAtRate(int port, const std::string& rate, bool dtr, bool rts, bool txd);

constexpr int kTerminalTimeout = 2;
