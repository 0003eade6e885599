// Linked into every program built under tests/: the test environment is in
// place before any test runs, however the program was started. A test that
// wants a pseudo-terminal or a missing device sets its own port name; one
// that lays out a port tree sets its own root (fake_sysfs.h).
#include "tests/support/no_real_ports.h"

#include <cstdlib>
#include <string>

void UseTestEnvironment()
{
    for (char n = '1'; n <= '9'; ++n) setenv((std::string("KORVANO_COM") + n).c_str(), "virtual", 1);
    setenv("KORVANO_SYSROOT", "/nonexistent/korvano-empty-root", 1);
    setenv("XDG_CONFIG_HOME", "/nonexistent/korvano-empty-config", 1);
    if (const char* qpa = std::getenv("QT_QPA_PLATFORM"); !qpa || !*qpa)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

namespace {

const bool inPlace = [] {
    UseTestEnvironment();
    return true;
}();

}  // namespace
