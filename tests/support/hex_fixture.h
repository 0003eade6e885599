// Helpers for the HEX reader tests: a temp folder for fixture files, a
// listing box made of plain lines, and a snapshot of the reader's state.
#pragma once

#include "isp/flash_image.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Write(const std::string& name, const std::string& content) const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class LinesBox : public ListingBox {
public:
    std::vector<std::string> lines;
    void Clear() override { lines.clear(); }
    void Append(const std::string& line) override { lines.push_back(line); }
    void AddToLast(const std::string& text) override { lines.back() += text; }
    int Count() const override { return static_cast<int>(lines.size()); }
};

struct ReaderState {
    std::array<std::uint8_t, kFlashImageSize> image{};
    std::uint16_t highest = 0;
    std::vector<std::string> lines;
    bool operator==(const ReaderState&) const = default;
};

ReaderState Snapshot(const LinesBox& box);
// Puts a recognisable state in place: a pattern in the image, a highest
// address and two listing lines.
void SeedState(LinesBox& box);
// A record line with its checksum: ":" count address type data checksum.
std::string Record(int address, int type, const std::vector<int>& data);
