// The flash image of the chip, its Intel HEX reader and the hex listing the
// reader writes into a listing box while it reads.
//
// A load reads the file up to its first record of count 0 and checks every
// record first; only a file that passes is stored and listed. A file that
// cannot be opened, or that holds a record the reader refuses, leaves the
// image, HighestAddress and the listing as they were.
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
    virtual void Clear() = 0;                                // no lines left: Count() is 0
    virtual void Append(const std::string& line) = 0;        // a new last line
    virtual void AddToLast(const std::string& text) = 0;     // extends the last line
    virtual int Count() const = 0;
};

// What a load found, for the callers to tell the user.
struct HexLoadResult {
    bool opened = false;
    std::string error;       // the OS's reason when not opened
    int records = 0;         // records read, the zero-count record included
                             // (when refused: those read before the problem)
    bool ok = false;         // opened, read to a zero-count record, no problem
    int problemLine = 0;     // 1-based line of the first problem, 0 if none
    std::string problem;     // what was wrong, empty if ok
};

// Loads an Intel HEX file into FlashImage and lists its records in listing
// (may be null). Outcomes:
//  - not opened: nothing changes; error holds the OS's reason.
//  - ok: image refilled with 0xFF, records stored and listed.
//  - refused (problemLine > 0: a line too short for its fields, a field
//    character that is not a hex digit, data above address 5000, no record
//    of count 0 before the end of the file; or a read error, or a file too
//    long): nothing changes.
HexLoadResult LoadHexFile(const std::string& path, ListingBox* listing);

// Two hex digits to a byte. Upper- and lower-case digits give their values;
// other characters give what (code - 48, and - 7 more above 9) mod 256 gives.
// Fewer than two characters give 0.
std::uint8_t HexToByte(std::string_view text);
// A byte (value mod 256) as two upper-case hex digits.
std::string ByteToHex(int value);

// The longest file a load reads before giving up on finding its end record.
constexpr long kHexFileLimit = 1L << 20;
