// The kit's interface firmware: one command byte from the PC, some with a
// value byte, some answered.
//   0x10 v  PORTB := v      0x11 v  DDRB := v     (bits 0, 3, 4 only: PB1
//           and PB2 stay the serial lines, PB5 the reset pin)
//   0x12    PWM on: timer 0 fast PWM on OC0A (PB0, an output once DDRB.0 is set)
//   0x40 v  PWM value (OCR0A)
//   0x20    answers PINB
//   0x38    answers ADC2 (PB4), 0x39 ADC3 (PB3): 10 bits, high byte first
//   0x64    61 samples of ADC2, one every 3 ms (all in before the PC's 200 ms)
//   0x65    62 samples, ADC2 and ADC3 alternating, one every 0.3 ms (18.6 ms)
// A sample is the ADC's top 8 bits. Answers start a few us after the byte,
// an ADC answer after its conversion (0.1 ms).
#pragma once

#include "board/uart.h"

#include <cstdint>

class ProgramRunner;

class Firmware {
public:
    explicit Firmware(ProgramRunner& runner) : runner_(runner) {}

    void Begin(double ms);
    void Byte(const RxByte& rx);

    std::uint8_t Ddrb() const { return ddrb_; }
    std::uint8_t Portb() const { return portb_; }
    std::uint8_t Pwm() const { return pwm_; }
    bool PwmOn() const { return pwmOn_; }
    // PINB as the chip reads it at ms.
    std::uint8_t Pinb(double ms) const;

    static constexpr std::uint8_t kUserBits = 0x19;   // PB0, PB3, PB4
    static constexpr double kAdcMs = 0.1;
    static constexpr int kOneChannelSamples = 61;
    static constexpr double kOneChannelMs = 3.0;
    static constexpr int kTwoChannelSamples = 62;
    static constexpr double kTwoChannelMs = 0.3;
    static constexpr double kPwmPeriodMs = 256 / 4800.0;   // 4.8 MHz, no prescaler

private:
    void Command(double ms, std::uint8_t value);
    void Scope(double ms, int samples, double everyMs, bool twoChannels);
    std::uint8_t Sample(bool adc3, double ms) const;

    ProgramRunner& runner_;
    int pending_ = 0;          // command waiting for its value byte
    std::uint8_t ddrb_ = 0;
    std::uint8_t portb_ = 0;
    std::uint8_t pwm_ = 0;
    bool pwmOn_ = false;
    double pwmSince_ = 0;
};
