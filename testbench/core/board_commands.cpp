#include "testbench/core/board_commands.h"

#include "serial/serial_line.h"

#include <charconv>
#include <cmath>

int PortBitsValue(bool bit0, bool bit3, bool bit4)
{
    return (bit0 ? 1 : 0) + (bit3 ? 8 : 0) + (bit4 ? 16 : 0);
}

bool PortBit0(int value) { return (value & 1) != 0; }
bool PortBit3(int value) { return (value & 8) != 0; }
bool PortBit4(int value) { return (value & 16) != 0; }

namespace {

// A command with its value byte, each followed by 5 ms.
void SendCommand(int command, int value)
{
    SendByte(command);
    Delay(5);
    SendByte(value);
    Delay(5);
}

}  // namespace

void SendDdrbClick(int ddrb, int portb)
{
    SendCommand(board::kWriteDdrb, ddrb);
    SendCommand(board::kWritePortb, portb);
}

void SendPortbClick(int portb, int ddrb)
{
    SendCommand(board::kWritePortb, portb);
    SendCommand(board::kWriteDdrb, ddrb);
}

void DdrbBoxClick(const OutputBoxes& boxes, int& ddrbValue, int portbValue)
{
    ddrbValue = PortBitsValue(boxes[0], boxes[1], boxes[2]);
    SendDdrbClick(ddrbValue, portbValue);
}

void PortbBoxClick(const OutputBoxes& boxes, int& portbValue, int ddrbValue)
{
    portbValue = PortBitsValue(boxes[3], boxes[4], boxes[5]);
    SendPortbClick(portbValue, ddrbValue);
}

void SendPwm(int value) { SendCommand(board::kSetPwm, value); }

void SendPwmInit()
{
    SendByte(board::kPwmInit);
    Delay(10);
}

int AnswerReader::Read()
{
    if (timedOut_ && InBufferCount() == 0) return -1;
    const int b = ReadByte();
    if (b < 0) timedOut_ = true;
    return b;
}

double AdcVolts(int v)
{
    // Divide first, then multiply: 341, 682 and 1023 land just below a
    // whole hundredth and are cut one hundredth lower.
    const double x = static_cast<double>(v) / 1023 * 10.2;
    return std::trunc(x * 100) / 100;
}

bool ReadAdcVolts(int command, AnswerReader& reader, double& volts)
{
    Delay(2);
    SendByte(command);
    int h = reader.Read();
    const bool high = h >= 0 && h <= 3;
    if (h < 0) h = 0;
    int l = reader.Read();
    const bool low = l >= 0;
    if (l < 0) l = 0;
    volts = AdcVolts(h * 256 + l);
    return high && low;
}

double ReadAdcVolts(int command, AnswerReader& reader)
{
    double volts = 0;
    ReadAdcVolts(command, reader, volts);
    return volts;
}

double ReadAdcVolts(int command)
{
    AnswerReader reader;
    return ReadAdcVolts(command, reader);
}

std::string GeneralNumberText(double value, char decimalPoint)
{
    // As "%.15g", but free of the C library's locale (the window's toolkit
    // sets it from the environment).
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15).ptr;
    std::string text(buf, end);
    for (char& c : text)
        if (c == '.') c = decimalPoint;
    return text;
}

std::string VoltsText(double volts, char decimalPoint)
{
    return " " + GeneralNumberText(volts, decimalPoint) + " V";
}

InterfacePoll PollInterface()
{
    // Each tick starts from an empty receive queue: an answer that came
    // late or a byte of one that got lost shifts this tick at most.
    ClearBuffer();
    AnswerReader reader;
    InterfacePoll in;
    SendByte(board::kReadPinb);
    in.pinb = reader.Read();
    const bool pinb = in.pinb >= 0;
    if (in.pinb < 0) in.pinb = 0;
    const bool adc2 = ReadAdcVolts(board::kReadAdc2, reader, in.adc2);
    const bool adc3 = ReadAdcVolts(board::kReadAdc3, reader, in.adc3);
    in.answered = pinb && adc2 && adc3;
    return in;
}
