// The flash image of the chip, its Intel HEX reader and the hex listing the
// reader writes into a listing box while it reads.
//
// A load reads the text up to its end record (type 01) and checks every
// record first; only a text that passes is stored and listed. A file that
// cannot be opened, or that holds a record the reader refuses, leaves the
// image, HighestAddress and the listing as they were.
#pragma once

#include "files/file_layer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The image holds the largest part's flash (the ATtiny85's 8 KB; a test
// checks it against the part table).
constexpr int kFlashImageSize = 8192;
// The ATtiny13's flash: 32 pages of 32 bytes, addresses 0x000 to 0x3FF
// (korvatest's chip; korvaisp takes the flash size of the part it found).
constexpr int kChipFlashBytes = 1024;
// The highest address the reader stores unless told otherwise: the image
// as korvatest's bootloader upload knows it (addresses 0 to 5000).
constexpr int kHexLastAddress = 5000;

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
    NotRegular notRegular = NotRegular::No;  // not opened for what the name is
    int records = 0;         // records read, the end record included
                             // (when refused: those read before the problem)
    bool ok = false;         // opened, read to the end record, no problem
    int problemLine = 0;     // 1-based line of the first problem, 0 if none
    std::string problem;     // what was wrong (German), empty if ok
    std::string problemEnglish;   // the same in English
    int errorCode = 0;       // the OS's error number when not opened (error is its text)
    const std::string& Problem(bool german) const { return german ? problem : problemEnglish; }
    bool noData = false;     // refused only because it holds no data byte (needData)
    int dataBytes = 0;       // bytes of data records stored (0 unless ok)
    std::vector<std::uint16_t> stored;  // the addresses stored, ascending, each once
};

// Loads an Intel HEX file into FlashImage and lists its records in listing
// (may be null). The file is read once, into memory, then as LoadHexText.
//  - not opened: nothing changes; error holds the OS's reason. A link,
//    FIFO, device or folder is not opened (notRegular says which).
//  - ok: image refilled with 0xFF, data records stored, every record listed.
//  - refused (problemLine > 0): nothing changes.
// needData: a file without any data byte (only its end record, or address
// records) is refused too, at its end record, with noData set.
// lastAddress: the highest address a data byte may have (at most
// kFlashImageSize - 1); korvaisp passes the largest part's last address.
HexLoadResult LoadHexFile(const std::string& path, ListingBox* listing, bool needData = false,
                          int lastAddress = kHexLastAddress);

// The same for a text in memory (opened is true). Refused, with the line:
// a line that does not start with ':', is too short for its fields or holds
// a character that is not a hex digit in them, a checksum that does not
// match, data above lastAddress (5000 by default), a record type other than 00 to 05, an end
// record with data, an address record (02, 04) with a base other than 0 or
// of the wrong length, a start address record (03, 05) of the wrong length,
// characters after the checksum other than blanks, no end record before the
// end of the text or within kHexFileLimit bytes. Only data records (00)
// store bytes; 02 to 05 are listed and store nothing.
HexLoadResult LoadHexText(std::string_view text, ListingBox* listing, bool needData = false,
                          int lastAddress = kHexLastAddress);

// Two hex digits to a byte. Upper- and lower-case digits give their values;
// other characters give what (code - 48, and - 7 more above 9) mod 256 gives.
// Fewer than two characters give 0.
std::uint8_t HexToByte(std::string_view text);
// A byte (value mod 256) as two upper-case hex digits.
std::string ByteToHex(int value);

// The longest text a load reads before giving up on finding its end record.
constexpr long kHexFileLimit = 1L << 20;
