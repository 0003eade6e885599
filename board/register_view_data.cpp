#include "board/register_view_data.h"

#include "board/avr_core.h"
#include "board/timer0.h"

#include <cstdio>

namespace {

using Values = RegisterValues;

std::string Hex(unsigned v, int digits = 2)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, v);
    return text;
}

bool Bit(unsigned v, int n) { return (v >> n) & 1; }

// "PB0, PB3" for the set bits of mask (PB0..PB5), else none.
std::string Pins(unsigned mask, const char* none)
{
    std::string s;
    for (int n = 0; n < 6; ++n)
        if (Bit(mask, n)) s += (s.empty() ? "PB" : ", PB") + std::to_string(n);
    return s.empty() ? none : s;
}

// The names of the set bits among those listed (bit number, name).
std::string Named(unsigned v, std::initializer_list<std::pair<int, const char*>> bits, const char* none)
{
    std::string s;
    for (const auto& [n, name] : bits)
        if (Bit(v, n)) s += (s.empty() ? "" : ", ") + std::string(name);
    return s.empty() ? none : s;
}

std::string Join(std::initializer_list<std::string> parts)
{
    std::string s;
    for (const std::string& p : parts)
        if (!p.empty()) s += (s.empty() ? "" : "; ") + p;
    return s;
}

// ---- port B ---------------------------------------------------------------

std::string Pinb(const Values&, unsigned v)
{
    if (!(v & 0x3F)) return "alle Pins auf 0";
    return "Pins auf 1: " + Pins(v & 0x3F, "");
}

std::string Ddrb(const Values&, unsigned v)
{
    if (!(v & 0x3F)) return "alle Pins Eing\u00e4nge";
    return "Ausg\u00e4nge: " + Pins(v & 0x3F, "");
}

std::string Portb(const Values& all, unsigned v)
{
    const unsigned ddr = all.Of("DDRB");
    const bool pud = Bit(all.Of("MCUCR"), 6);
    const std::string high = "Ausg\u00e4nge auf 1: " + Pins(v & ddr & 0x3F, "keiner");
    const unsigned pulled = v & ~ddr & 0x3F;
    if (pulled && pud) return high + "; Pull-ups (" + Pins(pulled, "") + ") durch PUD gesperrt";
    return high + "; Pull-ups: " + Pins(pulled, "keine");
}

std::string Didr0(const Values&, unsigned v)
{
    if (!(v & 0x3F)) return "alle Digitaleing\u00e4nge an";
    return "Digitaleingang aus (liest 0): " + Pins(v & 0x3F, "");
}

std::string Pcmsk(const Values&, unsigned v) { return "Pin-Change-Interrupt von: " + Pins(v & 0x3F, "keinem Pin"); }

// ---- timer0 -------------------------------------------------------------

int Wgm0(const Values& all) { return (all.Of("TCCR0A") & 3) | (Bit(all.Of("TCCR0B"), 3) << 2); }

const char* Wgm0Name(int wgm)
{
    static constexpr const char* kNames[8] = {
        "Normal", "Phasenkorrekte PWM", "CTC (bis OCR0A)", "Fast-PWM",
        "reserviert", "Phasenkorrekte PWM bis OCR0A", "reserviert", "Fast-PWM bis OCR0A"};
    return kNames[wgm & 7];
}

const char* Cs0Name(unsigned cs)
{
    static constexpr const char* kNames[8] = {
        "Timer gestoppt", "Vorteiler 1", "Vorteiler 8", "Vorteiler 64", "Vorteiler 256", "Vorteiler 1024",
        "Takt von T0 (PB2), fallende Flanke", "Takt von T0 (PB2), steigende Flanke"};
    return kNames[cs & 7];
}

// A compare output's COM bits in a timer0 mode.
std::string Com0(unsigned com, int wgm, bool channelA)
{
    const bool pwm = wgm & 1;
    switch (com & 3) {
    case 0: return "aus";
    case 1:
        if (!pwm) return "umschalten bei Gleichheit";
        return channelA && wgm >= 5 ? "umschalten bei Gleichheit" : "aus";
    case 2: return pwm ? "nicht invertierend" : "l\u00f6schen bei Gleichheit";
    default: return pwm ? "invertierend" : "setzen bei Gleichheit";
    }
}

std::string Tccr0a(const Values& all, unsigned v)
{
    const int wgm = Wgm0(all);
    return std::string("Modus: ") + Wgm0Name(wgm) + "; OC0A (PB0): " + Com0(v >> 6, wgm, true) +
           ", OC0B (PB1): " + Com0(v >> 4, wgm, false);
}

std::string Tccr0b(const Values& all, unsigned v) { return std::string("Modus: ") + Wgm0Name(Wgm0(all)) + ", " + Cs0Name(v); }

std::string Count(const Values&, unsigned v) { return "Z\u00e4hlerstand " + std::to_string(v); }

std::string Ocr0a(const Values& all, unsigned v)
{
    const int wgm = Wgm0(all);
    const bool top = wgm == 2 || wgm == 5 || wgm == 7;
    return "Vergleichswert " + std::to_string(v) + (top ? " (TOP des Z\u00e4hlers)" : "");
}

std::string Compare(const Values&, unsigned v) { return "Vergleichswert " + std::to_string(v); }

std::string Timsk0(const Values&, unsigned v)
{
    return "Interrupts an: " + Named(v, {{3, "Vergleich B"}, {2, "Vergleich A"}, {1, "\u00dcberlauf"}}, "keine");
}

std::string Tifr0(const Values&, unsigned v) { return "gesetzt: " + Named(v, {{3, "OCF0B"}, {2, "OCF0A"}, {1, "TOV0"}}, "keine Flags"); }

std::string Gtccr13(const Values&, unsigned v)
{
    return Bit(v, 7) ? "Vorteiler angehalten (TSM)" : "Vorteiler l\u00e4uft";
}

// ---- timer1 (ATtiny25/45/85) ----------------------------------------------

// A timer1 compare output's COM bits; inverse names its complementary
// output, which COM 01 in PWM mode drives too.
std::string Com1(unsigned com, bool pwm, const char* inverse)
{
    switch (com & 3) {
    case 0: return "aus";
    case 1: return pwm ? std::string("nicht invertierend, ") + inverse + " invertiert" : "umschalten bei Gleichheit";
    case 2: return pwm ? "nicht invertierend" : "l\u00f6schen bei Gleichheit";
    default: return pwm ? "invertierend" : "setzen bei Gleichheit";
    }
}

std::string Tccr1(const Values& all, unsigned v)
{
    const unsigned cs = v & 0x0F;
    std::string clock = cs == 0 ? "Timer1 gestoppt" : "Vorteiler " + std::to_string(1u << (cs - 1));
    if (cs) clock += Bit(all.Of("PLLCSR"), 2) ? " vom PLL-Takt" : " vom Systemtakt";
    return Join({clock, Bit(v, 7) ? "R\u00fccksetzen bei OCR1C" : "",
                 Bit(v, 6) ? "PWM A an" : "", "OC1A (PB1): " + Com1(v >> 4, Bit(v, 6), "/OC1A (PB0)")});
}

std::string Gtccr5(const Values&, unsigned v)
{
    return Join({Bit(v, 7) ? "Vorteiler angehalten (TSM)" : "", Bit(v, 6) ? "PWM B an" : "",
                 "OC1B (PB4): " + Com1(v >> 4, Bit(v, 6), "/OC1B (PB3)")});
}

std::string Ocr1c(const Values&, unsigned v) { return "Vergleichswert " + std::to_string(v) + " (TOP bei CTC1 oder PWM)"; }

std::string Timsk5(const Values&, unsigned v)
{
    return "Interrupts an: " + Named(v,
                                     {{6, "Timer1 Vergleich A"}, {5, "Timer1 Vergleich B"}, {4, "Timer0 Vergleich A"},
                                      {3, "Timer0 Vergleich B"}, {2, "Timer1 \u00dcberlauf"}, {1, "Timer0 \u00dcberlauf"}},
                                     "keine");
}

std::string Tifr5(const Values&, unsigned v)
{
    return "gesetzt: " +
           Named(v, {{6, "OCF1A"}, {5, "OCF1B"}, {4, "OCF0A"}, {3, "OCF0B"}, {2, "TOV1"}, {1, "TOV0"}}, "keine Flags");
}

std::string Pllcsr(const Values&, unsigned v)
{
    return Join({Bit(v, 1) ? (Bit(v, 0) ? "PLL an, eingerastet" : "PLL an, nicht eingerastet") : "PLL aus",
                 Bit(v, 2) ? "Timer1 vom PLL-Takt" : "Timer1 vom Systemtakt",
                 Bit(v, 7) ? "Sparmodus (32 MHz)" : ""});
}

// ---- USI (ATtiny25/45/85) ----------------------------------------------------

std::string Usicr(const Values&, unsigned v)
{
    static constexpr const char* kModes[4] = {"aus", "Dreidraht", "Zweidraht", "Zweidraht, SCL bei \u00dcberlauf gehalten"};
    const unsigned cs = (v >> 2) & 3;
    const bool clk = Bit(v, 1);
    const std::string clock = cs == 0 ? (clk ? "Software (USICLK)" : "keiner")
                              : cs == 1 ? "Timer0 Vergleich"
                                        : std::string(cs == 2 ? "USCK, steigende Flanke" : "USCK, fallende Flanke") +
                                              (clk ? ", Z\u00e4hler per USITC" : "");
    return Join({std::string("Modus: ") + kModes[(v >> 4) & 3], "Takt: " + clock,
                 "Interrupts: " + Named(v, {{7, "Start"}, {6, "\u00dcberlauf"}}, "keine")});
}

std::string Usisr(const Values&, unsigned v)
{
    return Join({"Z\u00e4hler " + std::to_string(v & 0x0F),
                 "Flags: " + Named(v, {{7, "Start"}, {6, "\u00dcberlauf"}, {5, "Stopp"}, {4, "Kollision"}}, "keine")});
}

std::string DataByte(const Values&, unsigned v) { return "Datenbyte " + Hex(v) + " (" + std::to_string(v) + ")"; }

std::string Prr(const Values&, unsigned v)
{
    return "abgeschaltet: " + Named(v, {{3, "Timer1"}, {2, "Timer0"}, {1, "USI"}, {0, "ADC"}}, "nichts");
}

// ---- ADC and comparator -----------------------------------------------------

const char* Adps(unsigned v)
{
    static constexpr const char* kDiv[8] = {"2", "2", "4", "8", "16", "32", "64", "128"};
    return kDiv[v & 7];
}

std::string Adcsra(const Values&, unsigned v)
{
    if (!Bit(v, 7)) return "ADC aus";
    return Join({Bit(v, 6) ? "ADC an, Wandlung l\u00e4uft" : "ADC an, keine Wandlung",
                 Bit(v, 5) ? "Auto-Trigger" : "", Bit(v, 3) ? "Interrupt an" : "",
                 Bit(v, 4) ? "fertig (ADIF)" : "", std::string("Vorteiler ") + Adps(v)});
}

const char* Adts(unsigned v)
{
    static constexpr const char* kSources[8] = {
        "Dauerlauf", "Analogkomparator", "INT0", "Timer0 Vergleich A",
        "Timer0 \u00dcberlauf", "Timer0 Vergleich B", "Pin-Change", "reserviert"};
    return kSources[v & 7];
}

const char* AdcChannel(unsigned mux)
{
    static constexpr const char* kChannels[4] = {"ADC0 (PB5)", "ADC1 (PB2)", "ADC2 (PB4)", "ADC3 (PB3)"};
    return kChannels[mux & 3];
}

std::string Admux13(const Values&, unsigned v)
{
    return Join({std::string("Kanal ") + AdcChannel(v), Bit(v, 6) ? "Referenz intern 1,1 V" : "Referenz VCC",
                 Bit(v, 5) ? "Ergebnis linksb\u00fcndig" : "Ergebnis rechtsb\u00fcndig"});
}

std::string Admux5(const Values&, unsigned v)
{
    const unsigned mux = v & 0x0F;
    static constexpr const char* kDiff[8] = {
        "ADC2 \u2212 ADC2, Verst\u00e4rkung 1", "ADC2 \u2212 ADC2, Verst\u00e4rkung 20",
        "ADC2 \u2212 ADC3, Verst\u00e4rkung 1", "ADC2 \u2212 ADC3, Verst\u00e4rkung 20",
        "ADC0 \u2212 ADC0, Verst\u00e4rkung 1", "ADC0 \u2212 ADC0, Verst\u00e4rkung 20",
        "ADC0 \u2212 ADC1, Verst\u00e4rkung 1", "ADC0 \u2212 ADC1, Verst\u00e4rkung 20"};
    std::string channel = mux < 4    ? std::string("Kanal ") + AdcChannel(mux)
                          : mux < 12 ? std::string("Differenz ") + kDiff[mux - 4]
                          : mux == 12 ? std::string("Kanal Bandl\u00fccke 1,1 V")
                          : mux == 13 ? std::string("Kanal GND")
                          : mux == 15 ? std::string("Kanal Temperatursensor")
                                      : std::string("Kanal reserviert");
    const unsigned refs = (Bit(v, 4) << 2) | ((v >> 6) & 3);
    const char* ref = (refs & 3) == 0 ? "Referenz VCC"
                      : (refs & 3) == 1 ? "Referenz extern an AREF (PB0)"
                      : refs == 2      ? "Referenz intern 1,1 V"
                      : refs == 6      ? "Referenz intern 2,56 V"
                      : refs == 7      ? "Referenz intern 2,56 V, Kondensator an AREF"
                                       : "Referenz reserviert";
    return Join({channel, ref, Bit(v, 5) ? "Ergebnis linksb\u00fcndig" : "Ergebnis rechtsb\u00fcndig"});
}

std::string Adcsrb(const Values&, unsigned v)
{
    return Join({std::string("Auto-Trigger-Quelle: ") + Adts(v), Bit(v, 6) ? "Komparator am ADC-Multiplexer" : "",
                 Bit(v, 7) ? "bipolare Differenz" : "", Bit(v, 5) ? "Eingang umgepolt (IPR)" : ""});
}

std::string Acsr(const Values&, unsigned v)
{
    if (Bit(v, 7)) return "Analogkomparator aus";
    static constexpr const char* kEdge[4] = {"bei jeder \u00c4nderung", "reserviert", "bei fallender Flanke",
                                             "bei steigender Flanke"};
    return Join({std::string("Komparator an, Ausgang ") + (Bit(v, 5) ? "1" : "0"),
                 Bit(v, 6) ? "Plus-Eingang Bandl\u00fccke" : "",
                 Bit(v, 3) ? std::string("Interrupt ") + kEdge[v & 3] : "", Bit(v, 4) ? "Flag ACI" : ""});
}

// ---- system -----------------------------------------------------------------

std::string Gimsk(const Values&, unsigned v) { return "an: " + Named(v, {{6, "INT0"}, {5, "Pin-Change"}}, "keine externen Interrupts"); }

std::string Gifr(const Values&, unsigned v) { return "gesetzt: " + Named(v, {{6, "INTF0"}, {5, "PCIF"}}, "keine Flags"); }

std::string Mcucr(const Values&, unsigned v)
{
    static constexpr const char* kSleep[4] = {"Idle", "ADC-Rauschunterdr\u00fcckung", "Power-down", "reserviert"};
    static constexpr const char* kInt0[4] = {"bei tiefem Pegel", "bei jeder \u00c4nderung", "bei fallender Flanke",
                                             "bei steigender Flanke"};
    return Join({std::string("Schlafmodus ") + kSleep[(v >> 3) & 3] + (Bit(v, 5) ? " (SLEEP erlaubt)" : " (SLEEP gesperrt)"),
                 std::string("INT0 ") + kInt0[v & 3], Bit(v, 6) ? "Pull-ups gesperrt" : "",
                 Bit(v, 7) ? "BOD im Schlaf aus" : ""});
}

std::string Mcusr(const Values&, unsigned v)
{
    return "Reset durch: " +
           Named(v, {{0, "Einschalten"}, {1, "RES-Pin"}, {2, "Brown-out"}, {3, "Watchdog"}}, "nichts (Flags gel\u00f6scht)");
}

std::string Wdtcr(const Values&, unsigned v)
{
    const unsigned wdp = (Bit(v, 5) << 3) | (v & 7);
    const std::string period = wdp > 9 ? "reservierte Zeit" : std::to_string(16u << wdp) + " ms";
    const bool reset = Bit(v, 3), interrupt = Bit(v, 6);
    const std::string mode = reset && interrupt ? "Watchdog: Interrupt, dann Reset, nach " + period
                             : reset            ? "Watchdog: Reset nach " + period
                             : interrupt        ? "Watchdog: Interrupt alle " + period
                                                : "Watchdog aus";
    return Join({mode, Bit(v, 7) ? "Flag gesetzt" : "", Bit(v, 4) ? "\u00c4nderung freigegeben (WDCE)" : ""});
}

std::string Clkpr(const Values&, unsigned v)
{
    const unsigned ps = v & 0x0F;
    const std::string div = ps > 8 ? "Teiler reserviert" : "Systemtakt = Oszillator / " + std::to_string(1u << ps);
    return Join({div, Bit(v, 7) ? "\u00c4nderung freigegeben (CLKPCE)" : ""});
}

std::string Osccal13(const Values&, unsigned v) { return "Abgleich des RC-Oszillators: " + std::to_string(v & 0x7F) + " von 127"; }

std::string Osccal5(const Values&, unsigned v)
{
    return "Abgleich des RC-Oszillators: " + std::to_string(v & 0x7F) + " von 127, " +
           (Bit(v, 7) ? "oberer Bereich" : "unterer Bereich");
}

std::string Eecr(const Values&, unsigned v)
{
    static constexpr const char* kModes[4] = {"l\u00f6schen und schreiben", "nur l\u00f6schen", "nur schreiben",
                                              "reserviert"};
    return Join({Bit(v, 1) ? "schreibt gerade" : "bereit", std::string("Modus: ") + kModes[(v >> 4) & 3],
                 Bit(v, 3) ? "Interrupt bei bereit" : "", Bit(v, 2) ? "Schreiben freigegeben (EEMPE)" : ""});
}

std::string Eearl13(const Values&, unsigned v) { return "EEPROM-Adresse " + std::to_string(v & 0x3F); }

std::string Eearl5(const Values& all, unsigned v) { return "EEPROM-Adresse " + std::to_string((all.Of("EEARH") & 1) << 8 | v); }

std::string Eearh(const Values&, unsigned v) { return "oberes Adressbit: " + std::to_string(v & 1); }

std::string Spmcsr(const Values&, unsigned v)
{
    return "gesetzt: " +
           Named(v, {{5, "RSIG"}, {4, "CTPB"}, {3, "RFLB"}, {2, "PGWRT"}, {1, "PGERS"}, {0, "SPMEN"}}, "nichts");
}

std::string Sreg(const Values&, unsigned v)
{
    return Join({Bit(v, 7) ? "Interrupts an" : "Interrupts aus",
                 "gesetzt: " + Named(v, {{6, "T"}, {5, "H"}, {4, "S"}, {3, "V"}, {2, "N"}, {1, "Z"}, {0, "C"}}, "keine Flags")});
}

std::string Sp(const Values&, unsigned v) { return "n\u00e4chster freier Platz des Stapels: " + Hex(v, 4); }

std::string Pc(const Values&, unsigned v) { return "n\u00e4chster Befehl bei Wort " + Hex(v / 2, 4); }

constexpr auto kIo = RegisterSource::Io;
using B = std::array<std::string_view, 8>;

constexpr B kNoBits{"", "", "", "", "", "", "", ""};
constexpr B kPinbBits{"", "", "PINB5", "PINB4", "PINB3", "PINB2", "PINB1", "PINB0"};
constexpr B kDdrbBits{"", "", "DDB5", "DDB4", "DDB3", "DDB2", "DDB1", "DDB0"};
constexpr B kPortbBits{"", "", "PB5", "PB4", "PB3", "PB2", "PB1", "PB0"};
constexpr B kTccr0aBits{"COM0A1", "COM0A0", "COM0B1", "COM0B0", "", "", "WGM01", "WGM00"};
constexpr B kTccr0bBits{"FOC0A", "FOC0B", "", "", "WGM02", "CS02", "CS01", "CS00"};
constexpr B kPcmskBits{"", "", "PCINT5", "PCINT4", "PCINT3", "PCINT2", "PCINT1", "PCINT0"};
constexpr B kDidr0Bits{"", "", "ADC0D", "ADC2D", "ADC3D", "ADC1D", "AIN1D", "AIN0D"};
constexpr B kAdcsraBits{"ADEN", "ADSC", "ADATE", "ADIF", "ADIE", "ADPS2", "ADPS1", "ADPS0"};
constexpr B kAcsrBits{"ACD", "ACBG", "ACO", "ACI", "ACIE", "", "ACIS1", "ACIS0"};
constexpr B kGimskBits{"", "INT0", "PCIE", "", "", "", "", ""};
constexpr B kGifrBits{"", "INTF0", "PCIF", "", "", "", "", ""};
constexpr B kMcusrBits{"", "", "", "", "WDRF", "BORF", "EXTRF", "PORF"};
constexpr B kClkprBits{"CLKPCE", "", "", "", "CLKPS3", "CLKPS2", "CLKPS1", "CLKPS0"};
constexpr B kEecrBits{"", "", "EEPM1", "EEPM0", "EERIE", "EEMPE", "EEPE", "EERE"};
constexpr B kSregBits{"I", "T", "H", "S", "V", "N", "Z", "C"};

// The ATtiny13 (data sheet's register summary), in the window's order:
// port B, timer0 (where our timer0 has it), the ADC, interrupts, clock and
// sleep, EEPROM, the core.
constexpr RegisterRow kTiny13[] = {
    {"PINB", 0x36, kIo, 1, kPinbBits, Pinb},
    {"DDRB", 0x37, kIo, 1, kDdrbBits, Ddrb},
    {"PORTB", 0x38, kIo, 1, kPortbBits, Portb},
    {"TCCR0A", kTiny13Timer0.tccr0a, kIo, 1, kTccr0aBits, Tccr0a},
    {"TCCR0B", kTiny13Timer0.tccr0b, kIo, 1, kTccr0bBits, Tccr0b},
    {"TCNT0", kTiny13Timer0.tcnt0, kIo, 1, kNoBits, Count},
    {"OCR0A", kTiny13Timer0.ocr0a, kIo, 1, kNoBits, Ocr0a},
    {"OCR0B", kTiny13Timer0.ocr0b, kIo, 1, kNoBits, Compare},
    {"TIMSK0", kTiny13Timer0.timsk, kIo, 1, {"", "", "", "", "OCIE0B", "OCIE0A", "TOIE0", ""}, Timsk0},
    {"TIFR0", kTiny13Timer0.tifr, kIo, 1, {"", "", "", "", "OCF0B", "OCF0A", "TOV0", ""}, Tifr0},
    {"GTCCR", 0x48, kIo, 1, {"TSM", "", "", "", "", "", "", "PSR10"}, Gtccr13},
    {"ADMUX", 0x27, kIo, 1, {"", "REFS0", "ADLAR", "", "", "", "MUX1", "MUX0"}, Admux13},
    {"ADCSRA", 0x26, kIo, 1, kAdcsraBits, Adcsra},
    {"ADCSRB", 0x23, kIo, 1, {"", "ACME", "", "", "", "ADTS2", "ADTS1", "ADTS0"}, Adcsrb},
    {"DIDR0", 0x34, kIo, 1, kDidr0Bits, Didr0},
    {"ACSR", 0x28, kIo, 1, kAcsrBits, Acsr},
    {"GIMSK", 0x5B, kIo, 1, kGimskBits, Gimsk},
    {"GIFR", 0x5A, kIo, 1, kGifrBits, Gifr},
    {"PCMSK", 0x35, kIo, 1, kPcmskBits, Pcmsk},
    {"MCUCR", 0x55, kIo, 1, {"", "PUD", "SE", "SM1", "SM0", "", "ISC01", "ISC00"}, Mcucr},
    {"MCUSR", 0x54, kIo, 1, kMcusrBits, Mcusr},
    {"WDTCR", 0x41, kIo, 1, {"WDTIF", "WDTIE", "WDP3", "WDCE", "WDE", "WDP2", "WDP1", "WDP0"}, Wdtcr},
    {"CLKPR", 0x46, kIo, 1, kClkprBits, Clkpr},
    {"OSCCAL", 0x51, kIo, 1, kNoBits, Osccal13},
    {"EECR", 0x3C, kIo, 1, kEecrBits, Eecr},
    {"EEARL", 0x3E, kIo, 1, kNoBits, Eearl13},
    {"EEDR", 0x3D, kIo, 1, kNoBits, DataByte},
    {"SPMCSR", 0x57, kIo, 1, {"", "", "", "CTPB", "RFLB", "PGWRT", "PGERS", "SPMEN"}, Spmcsr},
    {"SREG", 0x5F, RegisterSource::Sreg, 1, kSregBits, Sreg},
    {"SP", 0x5D, RegisterSource::Sp, 1, kNoBits, Sp},
    {"PC", -1, RegisterSource::Pc, 2, kNoBits, Pc},
};

// The ATtiny25/45/85: TIMSK and TIFR shared by both timers, timer1, the
// PLL, the USI, the power reduction register, a 16-bit stack pointer.
constexpr RegisterRow kTinyX5[] = {
    {"PINB", 0x36, kIo, 1, kPinbBits, Pinb},
    {"DDRB", 0x37, kIo, 1, kDdrbBits, Ddrb},
    {"PORTB", 0x38, kIo, 1, kPortbBits, Portb},
    {"TCCR0A", kTinyX5Timer0.tccr0a, kIo, 1, kTccr0aBits, Tccr0a},
    {"TCCR0B", kTinyX5Timer0.tccr0b, kIo, 1, kTccr0bBits, Tccr0b},
    {"TCNT0", kTinyX5Timer0.tcnt0, kIo, 1, kNoBits, Count},
    {"OCR0A", kTinyX5Timer0.ocr0a, kIo, 1, kNoBits, Ocr0a},
    {"OCR0B", kTinyX5Timer0.ocr0b, kIo, 1, kNoBits, Compare},
    {"TCCR1", 0x50, kIo, 1, {"CTC1", "PWM1A", "COM1A1", "COM1A0", "CS13", "CS12", "CS11", "CS10"}, Tccr1},
    {"GTCCR", 0x4C, kIo, 1, {"TSM", "PWM1B", "COM1B1", "COM1B0", "FOC1B", "FOC1A", "PSR1", "PSR0"}, Gtccr5},
    {"TCNT1", 0x4F, kIo, 1, kNoBits, Count},
    {"OCR1A", 0x4E, kIo, 1, kNoBits, Compare},
    {"OCR1B", 0x4B, kIo, 1, kNoBits, Compare},
    {"OCR1C", 0x4D, kIo, 1, kNoBits, Ocr1c},
    {"TIMSK", kTinyX5Timer0.timsk, kIo, 1, {"", "OCIE1A", "OCIE1B", "OCIE0A", "OCIE0B", "TOIE1", "TOIE0", ""}, Timsk5},
    {"TIFR", kTinyX5Timer0.tifr, kIo, 1, {"", "OCF1A", "OCF1B", "OCF0A", "OCF0B", "TOV1", "TOV0", ""}, Tifr5},
    {"PLLCSR", 0x47, kIo, 1, {"LSM", "", "", "", "", "PCKE", "PLLE", "PLOCK"}, Pllcsr},
    {"USICR", 0x2D, kIo, 1, {"USISIE", "USIOIE", "USIWM1", "USIWM0", "USICS1", "USICS0", "USICLK", "USITC"}, Usicr},
    {"USISR", 0x2E, kIo, 1, {"USISIF", "USIOIF", "USIPF", "USIDC", "USICNT3", "USICNT2", "USICNT1", "USICNT0"}, Usisr},
    {"USIDR", 0x2F, kIo, 1, kNoBits, DataByte},
    {"USIBR", 0x30, kIo, 1, kNoBits, DataByte},
    {"ADMUX", 0x27, kIo, 1, {"REFS1", "REFS0", "ADLAR", "REFS2", "MUX3", "MUX2", "MUX1", "MUX0"}, Admux5},
    {"ADCSRA", 0x26, kIo, 1, kAdcsraBits, Adcsra},
    {"ADCSRB", 0x23, kIo, 1, {"BIN", "ACME", "IPR", "", "", "ADTS2", "ADTS1", "ADTS0"}, Adcsrb},
    {"DIDR0", 0x34, kIo, 1, kDidr0Bits, Didr0},
    {"ACSR", 0x28, kIo, 1, kAcsrBits, Acsr},
    {"GIMSK", 0x5B, kIo, 1, kGimskBits, Gimsk},
    {"GIFR", 0x5A, kIo, 1, kGifrBits, Gifr},
    {"PCMSK", 0x35, kIo, 1, kPcmskBits, Pcmsk},
    {"MCUCR", 0x55, kIo, 1, {"BODS", "PUD", "SE", "SM1", "SM0", "BODSE", "ISC01", "ISC00"}, Mcucr},
    {"MCUSR", 0x54, kIo, 1, kMcusrBits, Mcusr},
    {"WDTCR", 0x41, kIo, 1, {"WDIF", "WDIE", "WDP3", "WDCE", "WDE", "WDP2", "WDP1", "WDP0"}, Wdtcr},
    {"CLKPR", 0x46, kIo, 1, kClkprBits, Clkpr},
    {"OSCCAL", 0x51, kIo, 1, kNoBits, Osccal5},
    {"PRR", 0x40, kIo, 1, {"", "", "", "", "PRTIM1", "PRTIM0", "PRUSI", "PRADC"}, Prr},
    {"EECR", 0x3C, kIo, 1, kEecrBits, Eecr},
    {"EEARH", 0x3F, kIo, 1, {"", "", "", "", "", "", "", "EEAR8"}, Eearh},
    {"EEARL", 0x3E, kIo, 1, kNoBits, Eearl5},
    {"EEDR", 0x3D, kIo, 1, kNoBits, DataByte},
    {"SPMCSR", 0x57, kIo, 1, {"", "", "RSIG", "CTPB", "RFLB", "PGWRT", "PGERS", "SPMEN"}, Spmcsr},
    {"SREG", 0x5F, RegisterSource::Sreg, 1, kSregBits, Sreg},
    {"SP", 0x5D, RegisterSource::Sp, 2, kNoBits, Sp},
    {"PC", -1, RegisterSource::Pc, 2, kNoBits, Pc},
};

}  // namespace

std::span<const RegisterRow> RegistersOf(CoreFamily family)
{
    switch (family) {
    case CoreFamily::Tiny13: return kTiny13;
    case CoreFamily::TinyX5: return kTinyX5;
    }
    return {};
}

int RegisterValues::Find(std::string_view name) const
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name) return static_cast<int>(i);
    return -1;
}

unsigned RegisterValues::Of(std::string_view name) const
{
    const int i = Find(name);
    return i < 0 || static_cast<std::size_t>(i) >= values.size() ? 0 : values[static_cast<std::size_t>(i)];
}

RegisterValues RegisterValues::Read(std::span<const RegisterRow> rows, const AvrCore& core)
{
    RegisterValues v{rows, {}};
    v.values.reserve(rows.size());
    for (const RegisterRow& row : rows) {
        switch (row.source) {
        case RegisterSource::Io: v.values.push_back(core.PeekIo(row.address)); break;
        case RegisterSource::Sreg: v.values.push_back(core.Sreg()); break;
        case RegisterSource::Sp: v.values.push_back(row.bytes == 2 ? core.Sp() : core.Sp() & 0xFFu); break;
        case RegisterSource::Pc: v.values.push_back(core.Pc()); break;
        }
    }
    return v;
}

RegisterValues RegisterValues::With(std::span<const RegisterRow> rows,
                                    std::initializer_list<std::pair<std::string_view, unsigned>> values)
{
    RegisterValues v{rows, std::vector<unsigned>(rows.size(), 0)};
    for (const auto& [name, value] : values) {
        const int i = v.Find(name);
        if (i >= 0) v.values[static_cast<std::size_t>(i)] = value;
    }
    return v;
}

std::string RegisterHex(const RegisterRow& row, unsigned value) { return Hex(value, 2 * row.bytes); }
