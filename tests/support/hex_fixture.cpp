/*
 * Gives tests a temporary folder for input files, well-formed hex records, and a way to seed and
 * copy the reader's state. SeedState and Snapshot work on the same globals, FlashImage and
 * HighestAddress, so a test that seeds first can tell afterwards what a read left untouched.
 */
#include "tests/support/hex_fixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "korva-hex-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer itself, so pattern holds the real folder
    // name only after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& content) const
{
    const auto file = path_ / name;
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
}

ReaderState Snapshot(const LinesBox& box)
{
    ReaderState state;
    std::memcpy(state.image.data(), FlashImage, kFlashImageSize);
    state.highest = HighestAddress;
    state.lines = box.lines;
    return state;
}

void SeedState(LinesBox& box)
{
    // The cast keeps the low byte: i = 37 gives 259, stored as 3.
    for (int i = 0; i < kFlashImageSize; ++i) FlashImage[i] = static_cast<std::uint8_t>(i * 7);
    HighestAddress = 1234;
    box.lines = {"", "earlier listing"};
}

std::string Record(int address, int type, const std::vector<int>& data)
{
    int sum = static_cast<int>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::string line = ":" + ByteToHex(static_cast<int>(data.size())) + ByteToHex(address >> 8) +
                       ByteToHex(address) + ByteToHex(type);
    for (int byte : data) {
        line += ByteToHex(byte);
        sum += byte;
    }
    // The checksum brings the sum of all the record's bytes to 0 modulo 256. Address 0, type 1 and
    // no data sum to 1, so the record ends in FF: ":00000001FF".
    return line + ByteToHex(-sum);
}
