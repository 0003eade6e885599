// libFuzzer target for the values the virtual board and the settings file
// parse: KORVANO_BOARD_ADC2/_ADC3, _PINS, _UNPLUG_MS/_SILENT_MS, the first
// bytes of Korvano.ini, and names as the command line prints them. The
// first byte picks the parser, the rest is the value. Built and run by
// scripts/fuzz-board.
#include "board/inputs.h"
#include "frame/cli_common.h"
#include "frame/port_setting.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborts instead of returning a failure, because libFuzzer treats the abort as a crash and saves
// the input that caused it.
void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "values_fuzz: %s\n", what);
        std::abort();
    }
}

void Analog(const std::string& value)
{
    // The fields start with distinct values, so that a parser which writes some of them before
    // refusing the text is caught by the comparison.
    AnalogInput in{WaveShape::Square, 3, 2, 1};
    const AnalogInput before = in;
    std::string error;
    if (!ParseAnalogInput(value, in, error)) {
        Check(in == before, "a refused input changed the value");
        Check(!error.empty(), "a refusal without a reason");
        return;
    }
    Check(std::isfinite(in.hz) && std::isfinite(in.amplitude) && std::isfinite(in.volts), "not finite");
    Check(in.hz >= 0 && in.amplitude >= 0, "negative frequency or amplitude");
    for (double ms : {0.0, 0.3, 17.0, 1e6}) {
        const double v = in.At(ms);
        Check(v >= 0 && v <= kAdcFullScale, "input outside 0 .. 10.2 V");
        const int code = AdcCode(v);
        Check(code >= 0 && code <= 1023, "ADC code outside 0 .. 1023");
    }
    AnalogInput again;
    // Only the shape is compared afterwards, so digits lost in formatting the numbers do not fail
    // the check.
    Check(ParseAnalogInput(AnalogInputText(in), again, error), "own text refused");
    Check(again.shape == in.shape, "own text gives another shape");
}

void Pins(const std::string& value)
{
    // The pins start with opposite values: a refusal that had set or cleared both would show.
    bool pb3 = true, pb4 = false;
    std::string error;
    if (!ParsePins(value, pb3, pb4, error)) {
        Check(pb3 && !pb4, "a refused pin list changed the pins");
        Check(!error.empty(), "a refusal without a reason");
    }
}

void Milliseconds(const std::string& value)
{
    // -7 lies outside the accepted 0 .. 10^9, so an untouched value cannot pass for a parsed one.
    double ms = -7;
    std::string error;
    if (ParseMilliseconds(value, ms, error))
        Check(std::isfinite(ms) && ms >= 0 && ms <= 1e9, "a time outside 0 .. 10^9 ms");
    else
        Check(ms == -7 && !error.empty(), "a refused time changed the value or gave no reason");
}

void Settings(const std::string& value)
{
    const int port = PortFromSettingText(value);
    Check(port >= 0 && port <= 9, "a port outside 0 .. 9");
}

void Name(const std::string& value)
{
    const std::string shown = Printable(value);
    // Read as unsigned char, since with a signed char the UTF-8 bytes from 0x80 up would be
    // negative and fail the test.
    for (unsigned char c : shown) Check(c >= 0x20 && c != 0x7F, "a control character printed");
    // U+0080 .. U+009F are C2 80 .. C2 9F in UTF-8, while C2 A0 is allowed. Writing i + 1 < size
    // keeps an empty text from wrapping size - 1.
    for (std::size_t i = 0; i + 1 < shown.size(); ++i)
        Check(!(static_cast<unsigned char>(shown[i]) == 0xC2 && static_cast<unsigned char>(shown[i + 1]) < 0xA0),
              "a C1 control printed");
    Check(PrintableMessage(value, value) == shown || value.empty(), "the name in a message differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without a first byte there is no parser to pick, and size - 1 would wrap.
    if (size == 0) return 0;
    const std::string value(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0: Analog(value); break;
    case 1: Pins(value); break;
    case 2: Milliseconds(value); break;
    case 3: Settings(value); break;
    case 4: Name(value); break;
    }
    return 0;
}
