// The flash image, the Intel HEX reader and the hex listing.
#include "isp/flash_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

std::uint8_t FlashImage[kFlashImageSize] = {};
std::uint16_t HighestAddress = 0;

namespace {

constexpr int kLastAddress = kFlashImageSize - 1;  // 5000
constexpr std::size_t kAddressEnd = 7;             // count and address: columns 2 to 7
constexpr std::size_t kDataStart = 9;              // data byte 1: columns 10 and 11
constexpr int kListingMaxLines = 260;              // a fuller box is emptied first

struct Record {
    std::uint16_t address = 0;
    std::vector<std::uint8_t> data;
};

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string Shown(char c)
{
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
    return "character 0x" + ByteToHex(u);
}

// Empty when columns from..to (1-based, inclusive) are hex digits.
std::string CheckDigits(std::string_view line, std::size_t from, std::size_t to,
                        const std::string& field)
{
    for (std::size_t col = from; col <= to; ++col) {
        if (!IsHexDigit(line[col - 1]))
            return Shown(line[col - 1]) + " at column " + std::to_string(col) +
                   " is not a hex digit (" + field + ")";
    }
    return {};
}

// Reads one record from a line without its line end. Empty result: fine.
std::string ParseRecord(std::string_view line, Record& record, bool& end)
{
    if (line.empty()) return "empty line";
    if (line.size() < kAddressEnd)
        return "line too short for the count and address fields (" +
               std::to_string(line.size()) + " characters)";
    if (auto p = CheckDigits(line, 2, 3, "byte count"); !p.empty()) return p;
    if (auto p = CheckDigits(line, 4, 7, "address"); !p.empty()) return p;

    const int count = HexToByte(line.substr(1));
    record.address = static_cast<std::uint16_t>(256 * HexToByte(line.substr(3)) +
                                                HexToByte(line.substr(5)));
    record.data.clear();
    end = count == 0;
    if (end) return {};

    const std::size_t need = kDataStart + 2 * static_cast<std::size_t>(count);
    if (line.size() < need)
        return "line too short for its data (count " + std::to_string(count) + " needs " +
               std::to_string(need) + " characters, the line has " +
               std::to_string(line.size()) + ")";
    for (int k = 1; k <= count; ++k) {
        const std::size_t col = kDataStart + 2 * (k - 1) + 1;
        if (auto p = CheckDigits(line, col, col + 1, "data byte " + std::to_string(k));
            !p.empty())
            return p;
        // Addresses count on from the address field and wrap from 0xFFFF to 0.
        const auto address = static_cast<std::uint16_t>(record.address + k - 1);
        if (address > kLastAddress)
            return "data byte " + std::to_string(k) + " at address " + std::to_string(address) +
                   " (0x" + ByteToHex(address >> 8) + ByteToHex(address) +
                   ") lies above 5000, outside the image";
        record.data.push_back(HexToByte(line.substr(col - 1)));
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

void Commit(const std::vector<Record>& records, ListingBox* listing)
{
    HighestAddress = 0;
    if (listing) {
        listing->Clear();
        listing->Append("");
    }
    std::memset(FlashImage, 0xFF, sizeof FlashImage);
    for (const Record& record : records) {
        if (listing) ListRecord(*listing, record);
        std::uint16_t address = record.address;
        for (std::uint8_t value : record.data) {
            FlashImage[address] = value;  // checked: address <= 5000
            if (address > HighestAddress) HighestAddress = address;
            ++address;
        }
    }
}

// Reads records up to the first zero-count record into records. Returns
// false with the problem set when the file must be refused.
bool ReadRecords(std::FILE* file, std::vector<Record>& records, HexLoadResult& result)
{
    std::string line;
    int lineNumber = 1;
    long total = 0;
    auto refuse = [&](std::string problem) {
        result.problemLine = lineNumber;
        result.problem = std::move(problem);
        return false;
    };
    for (;;) {
        const int c = std::getc(file);
        if (c == EOF) {
            if (std::ferror(file)) return refuse(std::string("read error: ") + std::strerror(errno));
            if (line.empty()) break;  // the file ended with its last line end
        } else if (++total > kHexFileLimit) {
            return refuse("no record of count 00 within the first " +
                          std::to_string(kHexFileLimit) + " bytes of the file");
        } else if (c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Record record;
        bool end = false;
        if (auto problem = ParseRecord(line, record, end); !problem.empty())
            return refuse(std::move(problem));
        records.push_back(std::move(record));
        ++result.records;
        if (end) {
            result.ok = true;
            return true;
        }
        if (c == EOF) break;
        line.clear();
        ++lineNumber;
    }
    // Callers rely on the end record: a file without one is refused too.
    return refuse("the file ends without a record of count 00");
}

}  // namespace

HexLoadResult LoadHexFile(const std::string& path, ListingBox* listing)
{
    HexLoadResult result;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        result.error = std::strerror(errno);
        return result;
    }
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        result.error = std::strerror(EISDIR);
        return result;
    }
    result.opened = true;
    std::vector<Record> records;
    const bool store = ReadRecords(file, records, result);
    std::fclose(file);
    if (store) Commit(records, listing);
    return result;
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
