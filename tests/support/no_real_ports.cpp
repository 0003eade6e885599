// Linked into every program built under tests/: the test environment is in
// place before any test runs, however the program was started. A test that
// wants a pseudo-terminal or a missing device sets its own port name; one
// that lays out a port tree sets its own root (fake_sysfs.h).
#include "tests/support/no_real_ports.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// A config folder of this process's own (Qt's dialog state, remembered COM
// numbers, the virtual board's shared chip), removed when the process that made it ends: nothing reaches
// the user's folder, and no run sees what an earlier one left.
class ConfigFolder {
public:
    ConfigFolder() : owner_(getpid())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvano-test-config-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("korvano tests: no temporary config folder");
            std::abort();
        }
        path_ = pattern;
    }
    ~ConfigFolder()
    {
        if (getpid() != owner_) return;  // a forked child leaves it to its parent
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    pid_t owner_;
    std::string path_;
};

}  // namespace

void UseTestEnvironment()
{
    static const ConfigFolder config;
    for (char n = '1'; n <= '9'; ++n) setenv((std::string("KORVANO_COM") + n).c_str(), "virtual", 1);
    setenv("KORVANO_SYSROOT", "/nonexistent/korvano-empty-root", 1);
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    // The virtual board's shared chip lives in $XDG_STATE_HOME: a folder of
    // this process too. Tests keep a chip of their own (set, empty) unless
    // they name a file or unset the variable to try the shared chip.
    setenv("XDG_STATE_HOME", (config.Path() + "/state").c_str(), 1);
    // The same on Windows: %APPDATA% and %LOCALAPPDATA%.
    setenv("APPDATA", config.Path().c_str(), 1);
    setenv("LOCALAPPDATA", (config.Path() + "/state").c_str(), 1);
    // A home of its own: "Beispiele kopieren…" writes below it.
    const std::string home = config.Path() + "/home";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("KORVANO_BOARD_STATE", "", 1);
    unsetenv("KORVANO_BOARD_CHIP");   // the board's ATtiny13 unless a test names a part
    // The command lines speak English here, whatever the caller's locale
    // (LANGUAGE decides first; Qt's number formats do not read it).
    setenv("LANGUAGE", "en", 1);
    if (const char* qpa = std::getenv("QT_QPA_PLATFORM"); !qpa || !*qpa)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

namespace {

const bool inPlace = [] {
    UseTestEnvironment();
    return true;
}();

}  // namespace
