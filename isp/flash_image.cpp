// The flash image, the Intel HEX reader and the hex listing.
#include "isp/flash_image.h"

#include "frame/cli_messages.h"
#include "files/file_layer.h"

#include <algorithm>
#include <cstring>
#include <vector>

std::uint8_t FlashImage[kFlashImageSize] = {};
std::uint16_t HighestAddress = 0;

namespace {

constexpr std::size_t kHeadEnd = 9;                // count, address, type: columns 2 to 9
constexpr std::size_t kDataStart = 9;              // data byte 1: columns 10 and 11
constexpr int kListingMaxLines = 260;              // a fuller box is emptied first

enum RecordType { kData = 0, kEnd = 1, kSegment = 2, kStartSegment = 3, kLinear = 4, kStartLinear = 5 };

struct Record {
    std::uint16_t address = 0;
    int type = kData;
    std::vector<std::uint8_t> data;  // listed whatever the type; stored for kData only
};

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

using Said = TwoLanguages;

Said Shown(char c)
{
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) return Same(std::string("'") + c + "'");
    return MsgBoth("the character 0x{0}", {Same(ByteToHex(u))});
}

Said Number(long n) { return Same(std::to_string(n)); }

std::string Hex4(int value) { return "0x" + ByteToHex(value >> 8) + ByteToHex(value); }

// Empty when columns from..to (1-based, inclusive) are hex digits.
Said CheckDigits(std::string_view line, std::size_t from, std::size_t to, const Said& field)
{
    for (std::size_t col = from; col <= to; ++col) {
        if (!IsHexDigit(line[col - 1]))
            return MsgBoth("{0} in column {1} is no hex digit ({2})",
                           {Shown(line[col - 1]), Number(static_cast<long>(col)), field});
    }
    return {};
}

// What the record types other than data and end must hold. Empty: fine.
Said CheckAddressRecord(const Record& record, int lastAddress)
{
    const int count = static_cast<int>(record.data.size());
    const Said type = MsgBoth("record of type {0}", {Same(ByteToHex(record.type))});
    const auto wrongCount = [&](int want) {
        return MsgBoth("{0} with {1} instead of {2} data bytes", {type, Number(count), Number(want)});
    };
    switch (record.type) {
    case kEnd:
        if (count != 0) return MsgBoth("end record (type 01) with {0} data bytes", {Number(count)});
        return {};
    case kSegment:
    case kLinear: {
        if (count != 2) return wrongCount(2);
        const int base = 256 * record.data[0] + record.data[1];
        if (base == 0) return {};
        const long address = record.type == kSegment ? 16L * base : 65536L * base;
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lX", address);
        return MsgBoth("{0} sets the base address {1}; data there lies outside the image (up to address {2})",
                       {type, Same(hex), Number(lastAddress)});
    }
    case kStartSegment:
    case kStartLinear:
        if (count != 4) return wrongCount(4);
        return {};
    default:
        return MsgBoth("unknown record type {0}", {Same(ByteToHex(record.type))});
    }
}

// Reads one record from a line without its line end. Empty result: fine.
Said ParseRecord(std::string_view line, Record& record, int lastAddress)
{
    if (line.empty()) return MsgBoth("empty line");
    if (line[0] != ':') return MsgBoth("the line does not begin with ':' but with {0}", {Shown(line[0])});
    if (line.size() < kHeadEnd)
        return MsgBoth("line too short for count, address and record type ({0} characters)",
                       {Number(static_cast<long>(line.size()))});
    if (auto p = CheckDigits(line, 2, 3, MsgBoth("count")); !p.english.empty()) return p;
    if (auto p = CheckDigits(line, 4, 7, MsgBoth("address")); !p.english.empty()) return p;
    if (auto p = CheckDigits(line, 8, 9, MsgBoth("record type")); !p.english.empty()) return p;

    const int count = HexToByte(line.substr(1));
    record.address = static_cast<std::uint16_t>(256 * HexToByte(line.substr(3)) +
                                                HexToByte(line.substr(5)));
    record.type = HexToByte(line.substr(7));
    record.data.clear();

    const std::size_t need = kDataStart + 2 * static_cast<std::size_t>(count) + 2;
    if (line.size() < need)
        return MsgBoth("line too short: {0} data bytes and the checksum need {1} characters, the line has {2}",
                       {Number(count), Number(static_cast<long>(need)), Number(static_cast<long>(line.size()))});
    int sum = count + (record.address >> 8) + (record.address & 0xFF) + record.type;
    record.data.reserve(static_cast<std::size_t>(count));
    for (int k = 1; k <= count; ++k) {
        const std::size_t col = kDataStart + 2 * (k - 1) + 1;
        if (!IsHexDigit(line[col - 1]) || !IsHexDigit(line[col]))
            return CheckDigits(line, col, col + 1, MsgBoth("data byte {0}", {Number(k)}));
        record.data.push_back(HexToByte(line.substr(col - 1)));
        sum += record.data.back();
    }
    if (auto p = CheckDigits(line, need - 1, need, MsgBoth("checksum")); !p.english.empty()) return p;
    for (std::size_t col = need + 1; col <= line.size(); ++col) {
        const char c = line[col - 1];
        if (c != ' ' && c != '\t' && c != '\r')
            return MsgBoth("after the checksum there is still {0} (column {1})",
                           {Shown(c), Number(static_cast<long>(col))});
    }
    const int checksum = HexToByte(line.substr(need - 2));
    const int expected = -sum & 0xFF;
    if (checksum != expected)
        return MsgBoth("checksum wrong: expected {0}, the line has {1}",
                       {Same(ByteToHex(expected)), Same(ByteToHex(checksum))});

    if (record.type != kData) return CheckAddressRecord(record, lastAddress);
    for (int k = 1; k <= count; ++k) {
        // Addresses count on from the address field and wrap from 0xFFFF to 0.
        const auto address = static_cast<std::uint16_t>(record.address + k - 1);
        if (address > lastAddress)
            return MsgBoth("data byte {0} at address {1} ({2}) lies above {3}, outside the image",
                           {Number(k), Number(address), Same(Hex4(address)), Number(lastAddress)});
    }
    return {};
}

// One record in the hex listing: its line, then continuation for bytes 17 on.
void ListRecord(ListingBox& listing, const Record& record)
{
    if (listing.Count() > kListingMaxLines) listing.Clear();
    listing.Append(ByteToHex(record.address >> 8) + ByteToHex(record.address) + " ");
    for (std::size_t k = 1; k <= record.data.size(); ++k) {
        if (k == 17) listing.Append("     ");
        listing.AddToLast(" " + ByteToHex(record.data[k - 1]));
    }
}

void Commit(const std::vector<Record>& records, ListingBox* listing, HexLoadResult& result)
{
    HighestAddress = 0;
    if (listing) {
        listing->Clear();
        listing->Append("");
    }
    std::memset(FlashImage, 0xFF, sizeof FlashImage);
    std::vector<bool> set(kFlashImageSize, false);
    for (const Record& record : records) {
        if (listing) ListRecord(*listing, record);
        if (record.type != kData) continue;
        std::uint16_t address = record.address;
        for (std::uint8_t value : record.data) {
            FlashImage[address] = value;  // checked: address <= lastAddress < kFlashImageSize
            set[address] = true;
            if (address > HighestAddress) HighestAddress = address;
            ++address;
        }
        result.dataBytes += static_cast<int>(record.data.size());
    }
    for (int a = 0; a < kFlashImageSize; ++a)
        if (set[a]) result.stored.push_back(static_cast<std::uint16_t>(a));
}

// Reads records up to the end record into records. Returns false with the
// problem set when the text must be refused. cut: the text is the first
// kHexFileLimit bytes of a longer one.
bool ReadRecords(std::string_view text, bool cut, bool needData, int lastAddress,
                 std::vector<Record>& records, HexLoadResult& result)
{
    int lineNumber = 1;
    bool hasData = false;
    auto refuse = [&](const Said& problem) {
        result.problemLine = lineNumber;
        result.problem = problem.german;
        result.problemEnglish = problem.english;
        return false;
    };
    const auto noEnd = [] {
        return MsgBoth("no end record (type 01) in the first {0} bytes of the file", {Number(kHexFileLimit)});
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos && cut)
            return refuse(noEnd());
        std::string_view line = text.substr(at, nl == std::string_view::npos ? text.size() - at : nl - at);
        at = nl == std::string_view::npos ? text.size() : nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Record record;
        if (const Said problem = ParseRecord(line, record, lastAddress); !problem.english.empty())
            return refuse(problem);
        const bool end = record.type == kEnd;
        hasData = hasData || (record.type == kData && !record.data.empty());
        records.push_back(std::move(record));
        ++result.records;
        if (end && needData && !hasData) {
            result.noData = true;
            return refuse(MsgBoth("the file holds no data (no data record with at least one byte)"));
        }
        if (end) {
            result.ok = true;
            return true;
        }
        ++lineNumber;
    }
    if (cut) return refuse(noEnd());
    // Callers rely on the end record: a text without one is refused too.
    return refuse(MsgBoth("the file ends without an end record (type 01)"));
}

HexLoadResult Load(std::string_view text, bool cut, ListingBox* listing, bool needData, int lastAddress)
{
    lastAddress = std::clamp(lastAddress, 0, kFlashImageSize - 1);
    HexLoadResult result;
    result.opened = true;
    if (text.size() > static_cast<std::size_t>(kHexFileLimit)) {
        text = text.substr(0, kHexFileLimit);
        cut = true;
    }
    std::vector<Record> records;
    if (ReadRecords(text, cut, needData, lastAddress, records, result)) Commit(records, listing, result);
    return result;
}

}  // namespace

HexLoadResult LoadHexText(std::string_view text, ListingBox* listing, bool needData, int lastAddress)
{
    return Load(text, false, listing, needData, lastAddress);
}

HexLoadResult LoadHexFile(const std::string& path, ListingBox* listing, bool needData, int lastAddress)
{
    // Through the file layer: a regular file only (never a link, FIFO or
    // device, never waiting), read once and at most one byte beyond the
    // limit (which tells a longer file); wide names on Windows.
    HexLoadResult result;
    std::string text;
    FileError error;
    if (!ReadFileStart(path, static_cast<std::size_t>(kHexFileLimit) + 1, text, error)) {
        result.error = error.reason;
        result.notRegular = error.kind;
        result.errorCode = FileErrno(error);
        return result;
    }
    const bool cut = text.size() > static_cast<std::size_t>(kHexFileLimit);
    if (cut) text.resize(kHexFileLimit);
    return Load(text, cut, listing, needData, lastAddress);
}

std::uint8_t HexToByte(std::string_view text)
{
    if (text.size() < 2) return 0;
    auto digit = [](char c) -> unsigned {
        if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
        unsigned d = (static_cast<unsigned char>(c) - 48u) & 0xFF;
        if (d > 9) d = (d - 7) & 0xFF;
        return d;
    };
    return static_cast<std::uint8_t>((16 * digit(text[0]) + digit(text[1])) & 0xFF);
}

std::string ByteToHex(int value)
{
    const char* digits = "0123456789ABCDEF";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}
