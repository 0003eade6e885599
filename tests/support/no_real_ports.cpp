// Linked into every test program: before any test runs, every port name
// maps to the virtual board, however the program was started. No test may
// reach a real serial device (on the build machines /dev/ttyS0 is the
// system console). A test that wants a pseudo-terminal sets its own name.
// Port discovery looks below an empty root, so that no real device gets a
// COM number (and none is remembered); tests lay out their own tree.
#include <cstdlib>
#include <string>

namespace {

const bool mapped = [] {
    for (char n = '1'; n <= '9'; ++n) setenv((std::string("KORVANO_COM") + n).c_str(), "virtual", 1);
    setenv("KORVANO_SYSROOT", "/nonexistent/korvano-empty-root", 1);
    return true;
}();

}  // namespace
