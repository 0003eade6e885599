#include "board/inputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

double AnalogInput::At(double ms) const
{
    const double phase = hz > 0 ? std::fmod(hz * ms / 1000.0, 1.0) : 0;
    double w = 0;
    switch (shape) {
    case WaveShape::Dc: w = 0; break;
    case WaveShape::Sine: w = std::sin(2 * std::numbers::pi * phase); break;
    case WaveShape::Triangle: w = phase < 0.25 ? 4 * phase : phase < 0.75 ? 2 - 4 * phase : 4 * phase - 4; break;
    case WaveShape::Square: w = phase < 0.5 ? 1 : -1; break;
    }
    return std::clamp(volts + amplitude * w, 0.0, kAdcFullScale);
}

int AdcCode(double volts)
{
    const long code = std::lround(volts / kAdcFullScale * 1023);
    return static_cast<int>(std::clamp(code, 0L, 1023L));
}

namespace {

bool Number(const std::string& text, double& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(out);
}

std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

const char* ShapeName(WaveShape s)
{
    switch (s) {
    case WaveShape::Dc: return "dc";
    case WaveShape::Sine: return "sine";
    case WaveShape::Triangle: return "triangle";
    case WaveShape::Square: return "square";
    }
    return "dc";
}

}  // namespace

bool ParseAnalogInput(const std::string& text, AnalogInput& out, std::string& error)
{
    const auto parts = Split(text, ':');
    AnalogInput in;
    bool ok = true;
    if (parts.size() == 1) {
        ok = Number(parts[0], in.volts);
    } else if (parts.size() == 3 || parts.size() == 4) {
        in.volts = kAdcFullScale / 2;
        const WaveShape shapes[] = {WaveShape::Dc, WaveShape::Sine, WaveShape::Triangle, WaveShape::Square};
        const auto it = std::find_if(std::begin(shapes), std::end(shapes),
                                     [&](WaveShape s) { return parts[0] == ShapeName(s); });
        ok = it != std::end(shapes) && Number(parts[1], in.hz) && Number(parts[2], in.amplitude) &&
             (parts.size() == 3 || Number(parts[3], in.volts)) && in.hz >= 0 && in.amplitude >= 0;
        if (ok) in.shape = *it;
    } else {
        ok = false;
    }
    if (!ok) {
        error = "\"" + text + "\": use volts (3.3) or shape:hz:amplitude[:centre] (sine:50:4)";
        return false;
    }
    out = in;
    return true;
}

std::string AnalogInputText(const AnalogInput& in)
{
    char text[96];
    if (in.shape == WaveShape::Dc)
        std::snprintf(text, sizeof text, "%g", in.volts);
    else
        std::snprintf(text, sizeof text, "%s:%g:%g:%g", ShapeName(in.shape), in.hz, in.amplitude, in.volts);
    return text;
}

bool ParsePins(const std::string& text, bool& pb3, bool& pb4, std::string& error)
{
    bool b3 = false, b4 = false;
    if (text != "none") {
        for (const std::string& p : Split(text, ',')) {
            if (p == "PB3")
                b3 = true;
            else if (p == "PB4")
                b4 = true;
            else {
                error = "\"" + text + "\": use none, PB3, PB4 or PB3,PB4";
                return false;
            }
        }
    }
    pb3 = b3;
    pb4 = b4;
    return true;
}

bool ParseMilliseconds(const std::string& text, double& ms, std::string& error)
{
    // Digits with at most one point; strtod alone would take "inf", hex and blanks.
    bool digit = false, point = false, ok = !text.empty() && text.size() <= 20;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            ok = false;
    }
    double v = 0;
    if (ok && digit) ok = Number(text, v) && v <= 1e9;
    if (!ok || !digit) {
        error = "\"" + text + "\": use a number of milliseconds (250)";
        return false;
    }
    ms = v;
    return true;
}
