// What the outside world applies to the chip's pins while a program runs:
// the two analog inputs ADC2 (PB4) and ADC3 (PB3) behind the board's
// divider (10.2 V full scale), each a level with an optional waveform,
// and the digital levels of the input pins PB3 and PB4 (the kit's
// switches). Tests, the environment and the board window set them.
#pragma once

#include <string>

enum class WaveShape { Dc, Sine, Triangle, Square };

constexpr double kAdcFullScale = 10.2;   // volts at code 1023

struct AnalogInput {
    WaveShape shape = WaveShape::Dc;
    double hz = 0;          // waveform frequency
    double amplitude = 0;   // volts, peak
    double volts = 0;       // the level, or the waveform's centre
    // The input at ms (clamped to 0 .. 10.2 V).
    double At(double ms) const;
    bool operator==(const AnalogInput&) const = default;
};

// The 10-bit code the ADC gives: round(v / 10.2 * 1023), clamped.
int AdcCode(double volts);

struct BoardInputs {
    // Defaults show something on the scope: a 10 Hz sine and a 50 Hz
    // triangle of 4 V around mid-scale.
    AnalogInput adc2{WaveShape::Sine, 10, 4, 5.1};
    AnalogInput adc3{WaveShape::Triangle, 50, 4, 5.1};
    bool pb3 = false;   // level applied to PB3 while it is an input
    bool pb4 = false;
};

// "3.3" (a steady level) or "shape:hz:amplitude[:centre]" with shape
// dc, sine, triangle or square; the centre defaults to 5.1 V.
bool ParseAnalogInput(const std::string& text, AnalogInput& out, std::string& error);
std::string AnalogInputText(const AnalogInput& in);
// "none", "PB3", "PB4" or "PB3,PB4": the input pins held high.
bool ParsePins(const std::string& text, bool& pb3, bool& pb4, std::string& error);
// A time in milliseconds from the environment: a non-negative decimal
// number ("250", "12.5"), at most 10^9.
bool ParseMilliseconds(const std::string& text, double& ms, std::string& error);
