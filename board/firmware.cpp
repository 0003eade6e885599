#include "board/firmware.h"

#include "board/program_runner.h"

#include <cmath>
#include <cstdio>

void Firmware::Begin(double ms)
{
    pending_ = 0;
    ddrb_ = 0x02;   // PB1 is the serial output
    portb_ = 0;
    pwm_ = 0;
    pwmOn_ = false;
    runner_.Event(ms, "run firmware");
}

std::uint8_t Firmware::Pinb(double ms) const
{
    VirtualBoard& board = runner_.Board();
    const BoardInputs& in = board.Inputs();
    std::uint8_t pins = 0;
    // PB0: the PWM output, PORTB.0, or DTR through its 100k.
    bool pb0 = board.Dtr();
    if (ddrb_ & 0x01) {
        if (pwmOn_) {
            const double phase = std::fmod((ms - pwmSince_) / kPwmPeriodMs, 1.0) * 256;
            pb0 = pwm_ > 0 && phase < pwm_ + 1;
        } else {
            pb0 = portb_ & 0x01;
        }
    }
    if (pb0) pins |= 0x01;
    if (runner_.Pb1Level(ms)) pins |= 0x02;
    if (board.Break()) pins |= 0x04;
    if ((ddrb_ & 0x08) ? (portb_ & 0x08) : in.pb3) pins |= 0x08;
    if ((ddrb_ & 0x10) ? (portb_ & 0x10) : in.pb4) pins |= 0x10;
    return pins;
}

void Firmware::Byte(const RxByte& rx)
{
    if (!runner_.Understood(rx)) return;
    const double ms = rx.end;
    if (pending_ == 0) {
        Command(ms, rx.value);
        return;
    }
    char text[48];
    const int command = pending_;
    pending_ = 0;
    if (command == 0x10) {
        portb_ = rx.value & kUserBits;
        std::snprintf(text, sizeof text, "firmware PORTB %02X", portb_);
    } else if (command == 0x11) {
        ddrb_ = static_cast<std::uint8_t>((rx.value & kUserBits) | 0x02);
        std::snprintf(text, sizeof text, "firmware DDRB %02X", ddrb_);
    } else {
        pwm_ = rx.value;
        std::snprintf(text, sizeof text, "firmware PWM %d", pwm_);
    }
    runner_.Event(ms, text);
}

void Firmware::Command(double ms, std::uint8_t value)
{
    const double answer = ms + ProgramRunner::kProcessMs;
    char text[64];
    switch (value) {
    case 0x10:
    case 0x11:
    case 0x40:
        pending_ = value;
        return;
    case 0x12:
        pwmOn_ = true;
        pwmSince_ = ms;
        runner_.Event(ms, "firmware PWM on");
        return;
    case 0x20: {
        const std::uint8_t pins = Pinb(ms);
        std::snprintf(text, sizeof text, "firmware PINB %02X", pins);
        runner_.Event(ms, text);
        runner_.Send(answer, pins);
        return;
    }
    case 0x38:
    case 0x39: {
        const bool adc3 = value == 0x39;
        const BoardInputs& in = runner_.Board().Inputs();
        const double volts = (adc3 ? in.adc3 : in.adc2).At(answer);
        const int code = AdcCode(volts);
        std::snprintf(text, sizeof text, "firmware ADC%d %04X (%.3f V)", adc3 ? 3 : 2, code, volts);
        runner_.Event(ms, text);
        runner_.Send(answer + kAdcMs, static_cast<std::uint8_t>(code >> 8));
        runner_.Send(answer + kAdcMs, static_cast<std::uint8_t>(code & 0xFF));
        return;
    }
    case 0x64:
        Scope(answer, kOneChannelSamples, kOneChannelMs, false);
        return;
    case 0x65:
        Scope(answer, kTwoChannelSamples, kTwoChannelMs, true);
        return;
    default:
        std::snprintf(text, sizeof text, "firmware ignores %02X", value);
        runner_.Event(ms, text);
        return;
    }
}

std::uint8_t Firmware::Sample(bool adc3, double ms) const
{
    const BoardInputs& in = runner_.Board().Inputs();
    return static_cast<std::uint8_t>(AdcCode((adc3 ? in.adc3 : in.adc2).At(ms)) >> 2);
}

void Firmware::Scope(double ms, int samples, double everyMs, bool twoChannels)
{
    char text[96];
    std::snprintf(text, sizeof text, "firmware scope %s: %d samples, one every %g ms",
                  twoChannels ? "ADC2+ADC3" : "ADC2", samples, everyMs);
    runner_.Event(ms, text);
    // Each sample goes out as soon as it is converted; the CPU is busy
    // until the last one has left.
    for (int i = 0; i < samples; ++i) {
        const bool adc3 = twoChannels && i % 2 == 1;
        runner_.At(ms + i * everyMs, [this, adc3](double at) {
            runner_.Send(at + kAdcMs, Sample(adc3, at));
        });
    }
    runner_.BusyUntil(ms + (samples - 1) * everyMs + kAdcMs + CharMs(runner_.ChipBaud()), "sampling");
}
