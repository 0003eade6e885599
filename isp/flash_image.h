// The flash image of the chip, its Intel HEX reader and the hex listing the
// reader writes into a listing box while it reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int kFlashImageSize = 5001;  // addresses 0 to 5000

extern std::uint8_t FlashImage[kFlashImageSize];
extern std::uint16_t HighestAddress;

// The multi-line box a load lists its records in. Each window adapts its
// memo to it; tests use a plain vector of lines.
class ListingBox {
public:
    virtual ~ListingBox() = default;
    virtual void Clear() = 0;
    virtual void Append(const std::string& line) = 0;        // a new last line
    virtual void AddToLast(const std::string& text) = 0;     // extends the last line
    virtual int Count() const = 0;
};

// What a load found, for the callers to tell the user.
struct HexLoadResult {
    bool opened = false;
    std::string error;       // the OS's reason when not opened
    int records = 0;         // records read, the zero-count record included
    bool ok = false;         // opened, read to a zero-count record, no problem
    int problemLine = 0;     // 1-based line of the first problem, 0 if none
    std::string problem;     // what was wrong, empty if ok
};

HexLoadResult LoadHexFile(const std::string& path, ListingBox* listing);
std::uint8_t HexToByte(std::string_view text);
std::string ByteToHex(int value);
