// KORVANO_BOARD_VCD: the pin record of a whole run as a VCD file
// (board/pin_export.h), written as the changes come, in blocks, to
// ".NAME.<random>.part" beside the file; at the end of the run (the board's end) it
// takes the name in one rename, so the file is always a whole VCD: the
// last run's, or the one before until this one ends. Like the trace file,
// the name must be a regular file or nothing (never a link, FIFO or
// device). At kMaxBytes the file stops growing and says so in the trace.
#pragma once

#include "board/board_time.h"
#include "files/file_layer.h"

#include <cstdint>
#include <string>

class VcdFile {
public:
    // The file stops growing at maxBytes (kMaxBytes; tests give less).
    explicit VcdFile(std::uint64_t maxBytes = kMaxBytes) : maxBytes_(maxBytes) {}
    ~VcdFile() { Finish(0); }
    VcdFile(const VcdFile&) = delete;
    VcdFile& operator=(const VcdFile&) = delete;

    // Starts the file with the levels at a time; false with error set.
    bool Open(const std::string& path, BoardNs at, std::uint8_t levels, std::string& error);
    bool IsOpen() const { return log_.IsOpen(); }
    // A change; false once when the file stopped taking them (full or
    // failed), with why.
    bool Change(BoardNs at, std::uint8_t levels, std::string& why);
    // Closes the file with a last time mark and gives it its name; false
    // with error set when that failed (the old file then stays).
    bool Finish(BoardNs end, std::string* error = nullptr);

    static constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 30;

private:
    void Start();
    void Write(const std::string& text);

    AppendLog log_;
    std::string path_, temp_;
    std::string block_;
    std::uint8_t levels_ = 0;
    BoardNs lastAt_ = 0;
    BoardNs startAt_ = 0;
    bool started_ = false;
    std::uint64_t bytes_ = 0;
    bool stopped_ = false;
    std::uint64_t maxBytes_;
};
