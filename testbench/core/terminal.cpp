/*
 * Carries bytes both ways between the serial line and a terminal view. Received bytes are shown
 * twice, as decimal numbers and as raw text, in two memos of capped length; the poll's result
 * tells which lines changed and how many were dropped from the front. Input goes out either as a
 * line of numbers, parsed completely before sending, or key by key in Windows-1252. The same code
 * table turns raw bytes into visible characters.
 */
#include "testbench/core/terminal.h"

#include "frame/port_setting.h"
#include "serial/serial_line.h"

#include <algorithm>

void MemoLines::Clear()
{
    // One empty line stays, because ShowReceivedByte writes to lines[current] without a check.
    lines.assign(1, std::string());
    current = 0;
}

bool MemoLines::NewLine()
{
    lines.emplace_back();
    const bool dropped = static_cast<int>(lines.size()) > kMemoLineCap;
    // Dropping the front line moves the remaining indices down by one; the return value lets the
    // caller correct for that.
    if (dropped) lines.pop_front();
    current = static_cast<int>(lines.size()) - 1;
    return dropped;
}

void ReceiveMemos::Clear()
{
    binIn.Clear();
    textIn.Clear();
}

namespace {

void Touch(int& from, int line)
{
    if (from < 0 || line < from) from = line;
}

}  // namespace

void ShowReceivedByte(ReceiveMemos& memos, int b, PollResult& result)
{
    // Lines are touched in the numbering the memo had before the poll.
    MemoLines& bin = memos.binIn;
    // With current at 5 and one line already dropped in this poll, the old number is 6.
    Touch(result.binFrom, bin.current + result.binDropped);
    std::string& binLine = bin.lines[bin.current];
    binLine += std::to_string(b);
    binLine += ' ';
    // Tested after the number and its space are in, so a number is never split across two lines.
    if (static_cast<int>(binLine.size()) > kBinLineLimit && bin.NewLine()) ++result.binDropped;

    MemoLines& text = memos.textIn;
    // A 10 is left out of the text memo, so 13 followed by 10 ends one line, not two.
    if (b != 10) {
        Touch(result.textFrom, text.current + result.textDropped);
        text.lines[text.current] += static_cast<char>(b);
    }
    if (b == 13 && text.NewLine()) ++result.textDropped;
    // After a 13 the new line is empty, so a byte adds at most one line.
    if (static_cast<int>(text.lines[text.current].size()) > kTextLineLimit && text.NewLine())
        ++result.textDropped;
}

PollResult ReceivePoll(ReceiveMemos& memos)
{
    PollResult result;
    while (InBufferCount() > 0) {
        const int b = ReadByte();
        if (b < 0) break;
        ShowReceivedByte(memos, b, result);
        ++result.shown;
        // What is still queued beyond the backlog is discarded unseen; purged tells the caller of
        // the gap.
        if (InBufferCount() > kReceiveBacklog) {
            ClearBuffer();
            result.purged = true;
        }
    }
    result.ctsIn = GetCts() == 1 ? 1 : 0;
    result.ctsPorts = GetCts() == 1 ? 1 : 0;
    return result;
}

namespace {

// One word of a byte line: 0..255, 256 for any larger number, -1 for what
// is not a number.
int WordValue(const std::string& word)
{
    // A bare 0x is too short to count as hex and is then refused as decimal at its x.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const int base = hex ? 16 : 10;
    int value = 0;
    for (std::size_t i = hex ? 2 : 0; i < word.size(); ++i) {
        const char c = word[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // A bad character outweighs the size: 300x is not a number, although the value has reached
        // 256 by then.
        if (digit < 0) return -1;
        value = std::min(256, value * base + digit);  // above 255 it only has to stay there
    }
    return word.empty() ? -1 : value;
}

}  // namespace

ByteLine ParseByteLine(const std::string& line)
{
    ByteLine result;
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        const std::string word = line.substr(at, end - at);
        at = end;
        const int value = WordValue(word);
        if (value < 0 || value > 255) {
            // One bad word voids the whole line: "12 300 5" yields no bytes, refused "300" and
            // tooLarge true.
            result.bytes.clear();
            result.refused = word;
            result.tooLarge = value > 255;
            return result;
        }
        result.bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return result;
}

ByteLine SendByteLine(const std::string& line)
{
    ByteLine parsed = ParseByteLine(line);
    for (std::uint8_t b : parsed.bytes) SendByte(b);
    return parsed;
}

namespace {

// Windows-1252 at 0x80..0x9F; 0 where the code is unassigned.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

int TextKeyByte(char16_t key)
{
    if (key < 0x80 || (key >= 0xA0 && key <= 0xFF)) return key;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == key) return 0x80 + i;
    // The first half falls through to '?', so a complete pair sends a single '?'.
    if (key >= 0xDC00 && key <= 0xDFFF) return -1;  // second half of a pair
    return '?';
}

void TextEntryPress(char16_t key)
{
    const int byte = TextKeyByte(key);
    if (byte >= 0) SendByte(byte);
}

char16_t DisplayChar(std::uint8_t b)
{
    if (b < 32) return static_cast<char16_t>(0x2400 + b);
    if (b == 127) return 0x2421;
    if (b >= 0x80 && b < 0xA0) {
        const char16_t c = kCp1252High[b - 0x80];
        return c != 0 ? c : 0xFFFD;
    }
    return b;
}

std::u16string DisplayLine(const std::string& raw)
{
    std::u16string shown;
    shown.reserve(raw.size());
    for (char c : raw) shown += DisplayChar(static_cast<std::uint8_t>(c));
    return shown;
}

int ReopenAtRate(int port, const std::string& rate, bool dtr, bool rts, bool txd)
{
    const int result = OpenCom(ModeText(port, rate));
    // A false flag leaves the line as OpenCom left it; nothing is switched off here.
    if (dtr) SetDtr(1);
    if (rts) SetRts(1);
    if (txd) SetTxd(1);
    SetTimeouts(kTerminalTimeout);
    return result;
}
