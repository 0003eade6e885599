#include "isp/c_program.h"

#include "files/file_layer.h"
#include "files/replace_file.h"
#include "files/run_process.h"
#include "files/utf8_path.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool IsCSource(const std::string& path)
{
    return path.size() > 2 && path[path.size() - 2] == '.' && (path.back() == 'c' || path.back() == 'C');
}

std::string HexBesideSource(const std::string& source)
{
    return source.substr(0, source.size() - 2) + ".hex";
}

long BuildClockHz(const Part& part, const Fuses& fuses)
{
    return std::lround(SystemClockHz(part, fuses));
}

namespace {

// A new, empty folder of this build's own below the temporary folder.
bool MakeBuildFolder(fs::path& folder, std::string& error)
{
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        folder = temp / ("korvano-build-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        // create_directory fails on an existing name: nothing planted there is used.
        if (fs::create_directory(folder, ec)) return true;
        if (ec && ec != std::errc::file_exists) break;
    }
    error = ec ? ec.message() : "no free name";
    return false;
}

}  // namespace

CBuild BuildCProgram(const std::string& source, const Part& part, long hz, const AvrToolchain& tools)
{
    CBuild build;
    build.hz = hz;
    if (!tools.Found()) {
        build.result = CBuild::Result::NoToolchain;
        return build;
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(PathOf(source), ec);
    fs::path folder;
    if (ec || !MakeBuildFolder(folder, build.detail)) {
        if (ec) build.detail = ec.message();
        build.result = CBuild::Result::CannotRun;
        return build;
    }
    struct Cleanup {
        fs::path folder;
        ~Cleanup()
        {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } cleanup{folder};

    // Run in the build folder: the outputs have plain names, the source its
    // full path (a name starting with '-' is then never taken for an option).
    const std::string mcu = "-mmcu=" + std::string(part.id);
    const std::string clock = "-DF_CPU=" + std::to_string(hz) + "UL";
    ProcessResult compiled = RunProcess(tools.gcc,
                                        {"avr-gcc", mcu, clock, "-Os", "-std=gnu11", "-Wall", "-o", "program.elf",
                                         Utf8FromPath(absolute)},
                                        Utf8FromPath(folder));
    build.output = compiled.output;
    if (!compiled.started) {
        build.result = CBuild::Result::CannotRun;
        build.detail = compiled.error;
        return build;
    }
    if (compiled.exitCode != 0) {
        build.result = CBuild::Result::Failed;
        return build;
    }
    ProcessResult copied = RunProcess(tools.objcopy, {"avr-objcopy", "-O", "ihex", "-R", ".eeprom", "program.elf",
                                                      "program.hex"},
                                      Utf8FromPath(folder));
    build.output += copied.output;
    if (!copied.started || copied.exitCode != 0) {
        build.result = copied.started ? CBuild::Result::Failed : CBuild::Result::CannotRun;
        build.detail = copied.error;
        return build;
    }
    std::string text;
    FileError readError;
    if (!ReadSmallFile(Utf8FromPath(folder / "program.hex"), 4 * 1024 * 1024, text, readError)) {
        build.result = CBuild::Result::CannotRun;
        build.detail = readError.text;
        return build;
    }
    build.hexPath = HexBesideSource(source);
    if (!ReplaceFile(build.hexPath, text, FileReplace::Always, build.detail)) {
        build.result = CBuild::Result::CannotWrite;
        return build;
    }
    build.result = CBuild::Result::Built;
    return build;
}
