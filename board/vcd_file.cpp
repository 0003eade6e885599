#include "board/vcd_file.h"

#include "board/pin_export.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

namespace {

std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

bool VcdFile::Open(const std::string& path, BoardNs at, std::uint8_t levels, std::string& error)
{
    // The name itself: a regular file or nothing, as the trace's.
    std::string none;
    FileError why;
    if (!ReadFileStart(path, 0, none, why) && !why.missing) {
        error = why.text;
        return false;
    }
    const auto slash = path.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) {
        error = path + ": not a file name";
        return false;
    }
    // A name of its own (two tools may write the same VCD at once); the log
    // never opens a link or FIFO, and creates a missing name exclusively.
    std::error_code ec;
    static std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        temp_ = dir + "." + base + "." + suffix + ".part";
        if (!std::filesystem::exists(std::filesystem::symlink_status(PathOf(temp_), ec))) break;
    }
    if (!log_.Open(temp_, why)) {
        error = why.text;
        return false;
    }
    path_ = path;
    levels_ = levels;
    lastAt_ = at;
    bytes_ = 0;
    stopped_ = false;
    startAt_ = at;
    started_ = false;
    block_ = VcdHeader();
    return true;
}

void VcdFile::Start()
{
    if (started_) return;
    started_ = true;
    AppendVcdStart(block_, startAt_, levels_);
}

void VcdFile::Write(const std::string& text)
{
    log_.Write(text.data(), text.size());
    bytes_ += text.size();
}

bool VcdFile::Change(BoardNs at, std::uint8_t levels, std::string& why)
{
    if (!log_.IsOpen() || stopped_) return true;
    // The levels at the start are those after its last change (as a
    // span's first entry).
    if (at <= startAt_) {
        levels_ = levels;
        return true;
    }
    Start();
    AppendVcdChange(block_, at, levels_, levels);
    levels_ = levels;
    lastAt_ = at;
    if (block_.size() < (1 << 16)) return true;
    if (bytes_ + block_.size() > maxBytes_) {
        stopped_ = true;
        char t[96];
        std::snprintf(t, sizeof t, ": the VCD file reached %.0f MB; the changes from here on are not in it",
                      static_cast<double>(maxBytes_) / (1 << 20));
        why = path_ + t;
        return false;
    }
    Write(block_);
    block_.clear();
    if (log_.Failed()) {
        stopped_ = true;
        why = path_ + ": the VCD file could not be written";
        return false;
    }
    return true;
}

bool VcdFile::Finish(BoardNs end, std::string* error)
{
    if (!log_.IsOpen()) return true;
    if (!stopped_) {
        Start();
        if (end > lastAt_) {
            char t[24];
            const int n = std::snprintf(t, sizeof t, "#%lld\n", static_cast<long long>(end));
            block_.append(t, static_cast<std::size_t>(n));
        }
        Write(block_);
    }
    block_.clear();
    log_.Flush();
    const bool failed = log_.Failed();
    log_.Close();
    std::error_code ec;
    if (failed) {
        std::filesystem::remove(PathOf(temp_), ec);
        if (error) *error = path_ + ": the VCD file could not be written; the old one stays";
        return false;
    }
    std::filesystem::rename(PathOf(temp_), PathOf(path_), ec);
    if (ec) {
        std::filesystem::remove(PathOf(temp_), ec);
        if (error) *error = path_ + ": " + ec.message();
        return false;
    }
    return true;
}
