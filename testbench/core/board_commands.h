// The board commands of the chip firmware as the Interface tab sends them:
// port B direction and output bits, the PWM value, and the once-a-second
// poll of PINB and the two ADC channels. One byte per command, some with a
// value byte, paced only by fixed busy-waits; answers are used, never
// checked. Everything goes through the serial line unit.
#pragma once

#include "examples/firmware/commands.h"

#include <array>
#include <string>

// The firmware's own numbers (examples/firmware/commands.h).
namespace board {
constexpr int kWritePortb = CMD_WRITE_PORTB;
constexpr int kWriteDdrb = CMD_WRITE_DDRB;
constexpr int kPwmInit = CMD_PWM_INIT;
constexpr int kReadPinb = CMD_READ_PINB;
constexpr int kReadAdc2 = CMD_READ_ADC2;
constexpr int kReadAdc3 = CMD_READ_ADC3;
constexpr int kSetPwm = CMD_SET_PWM;
}  // namespace board

// A register value from its three boxes: bit 0 = 1, bit 3 = 8, bit 4 = 16.
int PortBitsValue(bool bit0, bool bit3, bool bit4);
bool PortBit0(int value);
bool PortBit3(int value);
bool PortBit4(int value);

// A ddrb box's click: DDRB, then PORTB. Command and value each followed by 5 ms.
void SendDdrbClick(int ddrb, int portb);
// A portb box's click: PORTB, then DDRB.
void SendPortbClick(int portb, int ddrb);

// The six output boxes, CheckBox1 to CheckBox6: ddrb.0, ddrb.3, ddrb.4,
// portb.0, portb.3, portb.4; true = ticked.
using OutputBoxes = std::array<bool, 6>;
// The click handlers of the ddrb and the portb boxes: the changed register's
// value from its boxes' current states, then both registers sent, that one
// first.
void DdrbBoxClick(const OutputBoxes& boxes, int& ddrbValue, int portbValue);
void PortbBoxClick(const OutputBoxes& boxes, int& portbValue, int ddrbValue);
// 0x40 and the PWM value, each followed by 5 ms.
void SendPwm(int value);
// 0x12 followed by 10 ms.
void SendPwmInit();

// Reads that stop waiting once the board has stayed silent: after the first
// time-out of an action, later reads take only bytes already waiting, so a
// board that does not answer costs one read time-out per action instead of
// one per byte (a scope shot would block the window for 18 s otherwise).
class AnswerReader {
public:
    int Read();  // the byte, or -1 when it did not come

private:
    bool timedOut_ = false;
};

// The arithmetic of ReadAdcVolts: v / 1023 * 10.2, cut to two decimals.
double AdcVolts(int v);
// Delay(2), the command, high byte then low byte (a missing byte counts 0).
double ReadAdcVolts(int command);
double ReadAdcVolts(int command, AnswerReader& reader);
// The same, false when a byte did not come or the two make no 10-bit code.
bool ReadAdcVolts(int command, AnswerReader& reader, double& volts);

// Number to text in the general format, at most 15 significant digits, no
// trailing zeros, with the given decimal separator: 5.1 -> "5,1", 0 -> "0".
std::string GeneralNumberText(double value, char decimalPoint);
// The ADC edit boxes' text: " 3,39 V".
std::string VoltsText(double volts, char decimalPoint);

// What one Timer2Timer tick read from the board.
struct InterfacePoll {
    int pinb = 0;       // 0 when no answer came
    double adc2 = 0;    // command 0x38
    double adc3 = 0;    // command 0x39
    // Whether the firmware answered: all five bytes came and both ADC
    // values are 10-bit codes. Otherwise the values above are not readings
    // (a chip in reset sends nothing, another program something else).
    bool answered = false;
};

// Both queues purged, 0x20 and its answer, then ReadAdcVolts for 0x38 and
// 0x39. A board that stays silent costs one read time-out (AnswerReader).
InterfacePoll PollInterface();
