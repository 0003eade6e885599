// The register view's data (board/register_view_data.h): each family's
// table against avr-libc's register headers, the German meanings of
// values, and the registers of programs running on the board read live
// without disturbing them.
#include "board/register_view_data.h"
#include "serial_fixture.h"

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

const RegisterRow& FindRow(std::span<const RegisterRow> rows, std::string_view name)
{
    for (const RegisterRow& r : rows)
        if (r.name == name) return r;
    ADD_FAILURE() << "no register " << name;
    return rows.front();
}

std::string Meaning(std::span<const RegisterRow> rows, std::string_view name,
                    std::initializer_list<std::pair<std::string_view, unsigned>> values)
{
    const RegisterValues v = RegisterValues::With(rows, values);
    return v.Meaning(static_cast<std::size_t>(v.Find(name)));
}

// avr-libc's header: each register's I/O address and the bits defined
// after it (until the next register), by name.
struct HeaderRegister {
    int io = -1;
    std::map<std::string, int> bits;
};
std::map<std::string, HeaderRegister> ReadHeader(const std::string& path)
{
    std::map<std::string, HeaderRegister> regs;
    std::ifstream in(path);
    const std::regex reg(R"(^#\s*define\s+(\w+)\s+_SFR_IO(8|16)\s*\((0x[0-9A-Fa-f]+)\))");
    const std::regex bit(R"(^#\s*define\s+([A-Z][A-Z0-9]*)\s+([0-7])\s*$)");
    std::string line, current;
    std::smatch m;
    while (std::getline(in, line)) {
        // A comment or another directive ends a register's bits.
        if (line.rfind("/*", 0) == 0 || (line.rfind("#", 0) == 0 && line.find("define") == std::string::npos))
            current.clear();
        if (std::regex_search(line, m, reg)) {
            current = m[1];
            regs[current].io = std::stoi(m[3], nullptr, 16);
        } else if (!current.empty() && std::regex_search(line, m, bit)) {
            regs[current].bits[m[1]] = m[2].str()[0] - '0';
        }
    }
    return regs;
}

}  // namespace

TEST(RegisterTable, EachFamilysRegistersSitWhereAvrLibcPutsThemWithTheirBits)
{
    struct Family {
        CoreFamily family;
        const char* header;
    };
    const Family families[] = {{CoreFamily::Tiny13, "/usr/lib/avr/include/avr/iotn13.h"},
                               {CoreFamily::TinyX5, "/usr/lib/avr/include/avr/iotnx5.h"}};
    for (const Family& f : families) {
        SCOPED_TRACE(f.header);
        const auto header = ReadHeader(f.header);
        ASSERT_GT(header.size(), 30u) << "avr-libc's header missing";
        for (const RegisterRow& row : RegistersOf(f.family)) {
            if (row.source != RegisterSource::Io) continue;
            SCOPED_TRACE(std::string(row.name));
            const auto it = header.find(std::string(row.name));
            ASSERT_NE(it, header.end());
            EXPECT_EQ(row.address, it->second.io + 0x20);
            for (int i = 0; i < 8; ++i) {
                const std::string name(row.bits[static_cast<std::size_t>(i)]);
                // The data sheet's EEAR8; avr-libc has no name for it.
                if (name.empty() || name == "EEAR8") continue;
                const auto b = it->second.bits.find(name);
                ASSERT_NE(b, it->second.bits.end()) << name;
                EXPECT_EQ(b->second, 7 - i) << name;
            }
            // Every bit the header names for the register is named in the
            // table (SPMEN is also SELFPRGEN there).
            for (const auto& [name, n] : it->second.bits)
                EXPECT_FALSE(row.bits[static_cast<std::size_t>(7 - n)].empty()) << name;
        }
    }
}

TEST(RegisterTable, EveryPartHasItsFamilysTableWithTheCoresRegisters)
{
    for (const Part& part : Parts()) {
        SCOPED_TRACE(part.name);
        const auto rows = RegistersOf(part);
        ASSERT_FALSE(rows.empty());
        std::set<int> addresses;
        std::set<std::string_view> names;
        for (const RegisterRow& r : rows) {
            EXPECT_TRUE(names.insert(r.name).second) << r.name;
            if (r.source == RegisterSource::Io) {
                EXPECT_TRUE(addresses.insert(r.address).second) << r.name;
            }
        }
        for (const char* name : {"PINB", "DDRB", "PORTB", "TCCR0A", "TCCR0B", "TCNT0", "OCR0A", "OCR0B", "ADMUX",
                                 "ADCSRA", "OSCCAL", "CLKPR", "WDTCR", "MCUCR", "GIMSK", "PCMSK", "EECR", "SREG",
                                 "SP", "PC"})
            EXPECT_EQ(names.count(name), 1u) << name;
    }
    const auto x5 = RegistersOf(*PartByName("attiny85"));
    EXPECT_EQ(FindRow(x5, "TIMSK").address, 0x59);
    EXPECT_EQ(FindRow(x5, "SP").bytes, 2);
    EXPECT_EQ(FindRow(RegistersOf(Attiny13()), "SP").bytes, 1);   // no SPH
}

TEST(RegisterMeaning, TimerZerosModeAndPrescalerFromBothControlRegisters)
{
    struct Case {
        unsigned tccr0a, tccr0b;
        const char* a;   // TCCR0A's line
        const char* b;   // TCCR0B's line
    };
    const Case cases[] = {
        {0x00, 0x00, "Modus: Normal; OC0A (PB0): aus, OC0B (PB1): aus", "Modus: Normal, Timer gestoppt"},
        {0x83, 0x03, "Modus: Fast-PWM; OC0A (PB0): nicht invertierend, OC0B (PB1): aus",
         "Modus: Fast-PWM, Vorteiler 64"},
        {0x42, 0x02, "Modus: CTC (bis OCR0A); OC0A (PB0): umschalten bei Gleichheit, OC0B (PB1): aus",
         "Modus: CTC (bis OCR0A), Vorteiler 8"},
        {0x23, 0x01, "Modus: Fast-PWM; OC0A (PB0): aus, OC0B (PB1): nicht invertierend",
         "Modus: Fast-PWM, Vorteiler 1"},
        {0x41, 0x0A, "Modus: Phasenkorrekte PWM bis OCR0A; OC0A (PB0): umschalten bei Gleichheit, OC0B (PB1): aus",
         "Modus: Phasenkorrekte PWM bis OCR0A, Vorteiler 8"},
        // COM0x 01 toggles OC0A only in the modes with TOP at OCR0A; OC0B never.
        {0x53, 0x04, "Modus: Fast-PWM; OC0A (PB0): aus, OC0B (PB1): aus", "Modus: Fast-PWM, Vorteiler 256"},
        {0xF3, 0x0D, "Modus: Fast-PWM bis OCR0A; OC0A (PB0): invertierend, OC0B (PB1): invertierend",
         "Modus: Fast-PWM bis OCR0A, Vorteiler 1024"},
        {0xC1, 0x06, "Modus: Phasenkorrekte PWM; OC0A (PB0): invertierend, OC0B (PB1): aus",
         "Modus: Phasenkorrekte PWM, Takt von T0 (PB2), fallende Flanke"},
        {0x30, 0x0F, "Modus: reserviert; OC0A (PB0): aus, OC0B (PB1): setzen bei Gleichheit",
         "Modus: reserviert, Takt von T0 (PB2), steigende Flanke"},
    };
    for (const Part* part : {&Attiny13(), PartByName("attiny85")}) {
        const auto rows = RegistersOf(*part);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(part->name) + " " + std::to_string(c.tccr0a) + "/" + std::to_string(c.tccr0b));
            EXPECT_EQ(Meaning(rows, "TCCR0A", {{"TCCR0A", c.tccr0a}, {"TCCR0B", c.tccr0b}}), c.a);
            EXPECT_EQ(Meaning(rows, "TCCR0B", {{"TCCR0A", c.tccr0a}, {"TCCR0B", c.tccr0b}}), c.b);
        }
    }
}

TEST(RegisterMeaning, OtherRegistersSayWhatTheirFieldsSelect)
{
    struct Case {
        const Part* part;
        const char* name;
        std::initializer_list<std::pair<std::string_view, unsigned>> values;
        const char* meaning;
    };
    const Part* t13 = &Attiny13();
    const Part* t85 = PartByName("attiny85");
    const Case cases[] = {
        {t13, "DDRB", {{"DDRB", 0x00}}, "alle Pins Eingänge"},
        {t13, "DDRB", {{"DDRB", 0x13}}, "Ausgänge: PB0, PB1, PB4"},
        {t13, "PORTB", {{"DDRB", 0x01}, {"PORTB", 0x19}}, "Ausgänge auf 1: PB0; Pull-ups: PB3, PB4"},
        {t13, "PORTB", {{"DDRB", 0x01}, {"PORTB", 0x08}, {"MCUCR", 0x40}},
         "Ausgänge auf 1: keiner; Pull-ups (PB3) durch PUD gesperrt"},
        {t13, "PINB", {{"PINB", 0x09}}, "Pins auf 1: PB0, PB3"},
        {t13, "PINB", {{"PINB", 0x00}}, "alle Pins auf 0"},
        {t13, "TIMSK0", {{"TIMSK0", 0x06}}, "Interrupts an: Vergleich A, Überlauf"},
        {t13, "TIFR0", {{"TIFR0", 0x00}}, "gesetzt: keine Flags"},
        {t13, "OCR0A", {{"OCR0A", 99}, {"TCCR0A", 0x02}}, "Vergleichswert 99 (TOP des Zählers)"},
        {t13, "OCR0A", {{"OCR0A", 128}, {"TCCR0A", 0x83}}, "Vergleichswert 128"},
        {t13, "ADMUX", {{"ADMUX", 0x62}}, "Kanal ADC2 (PB4); Referenz intern 1,1 V; Ergebnis linksbündig"},
        {t13, "ADCSRA", {{"ADCSRA", 0x07}}, "ADC aus"},
        {t13, "ADCSRA", {{"ADCSRA", 0xCE}}, "ADC an, Wandlung läuft; Interrupt an; Vorteiler 64"},
        {t13, "WDTCR", {{"WDTCR", 0x00}}, "Watchdog aus"},
        {t13, "WDTCR", {{"WDTCR", 0x0B}}, "Watchdog: Reset nach 128 ms"},
        {t13, "WDTCR", {{"WDTCR", 0x40}}, "Watchdog: Interrupt alle 16 ms"},
        {t13, "WDTCR", {{"WDTCR", 0xE9}}, "Watchdog: Interrupt, dann Reset, nach 8192 ms; Flag gesetzt"},
        {t13, "WDTCR", {{"WDTCR", 0x22}}, "Watchdog aus"},
        {t13, "MCUCR", {{"MCUCR", 0x32}}, "Schlafmodus Power-down (SLEEP erlaubt); INT0 bei fallender Flanke"},
        {t13, "MCUSR", {{"MCUSR", 0x09}}, "Reset durch: Einschalten, Watchdog"},
        {t13, "CLKPR", {{"CLKPR", 0x03}}, "Systemtakt = Oszillator / 8"},
        {t13, "CLKPR", {{"CLKPR", 0x8C}}, "Teiler reserviert; Änderung freigegeben (CLKPCE)"},
        {t13, "OSCCAL", {{"OSCCAL", 0x52}}, "Abgleich des RC-Oszillators: 82 von 127"},
        {t13, "GIMSK", {{"GIMSK", 0x60}}, "an: INT0, Pin-Change"},
        {t13, "PCMSK", {{"PCMSK", 0x18}}, "Pin-Change-Interrupt von: PB3, PB4"},
        {t13, "EECR", {{"EECR", 0x2A}}, "schreibt gerade; Modus: nur schreiben; Interrupt bei bereit"},
        {t13, "SREG", {{"SREG", 0x83}}, "Interrupts an; gesetzt: Z, C"},
        {t13, "SP", {{"SP", 0x9D}}, "nächster freier Platz des Stapels: 0x009D"},
        {t13, "PC", {{"PC", 0x46}}, "nächster Befehl bei Wort 0x0023"},
        {t85, "TCCR1", {{"TCCR1", 0xE7}}, "Vorteiler 64 vom Systemtakt; Rücksetzen bei OCR1C; PWM A an; "
                                           "OC1A (PB1): nicht invertierend"},
        {t85, "TCCR1", {{"TCCR1", 0x01}, {"PLLCSR", 0x06}}, "Vorteiler 1 vom PLL-Takt; OC1A (PB1): aus"},
        {t85, "TCCR1", {{"TCCR1", 0x00}}, "Timer1 gestoppt; OC1A (PB1): aus"},
        {t85, "GTCCR", {{"GTCCR", 0x60}}, "PWM B an; OC1B (PB4): nicht invertierend"},
        {t85, "TIMSK", {{"TIMSK", 0x42}}, "Interrupts an: Timer1 Vergleich A, Timer0 Überlauf"},
        {t85, "PLLCSR", {{"PLLCSR", 0x03}}, "PLL an, eingerastet; Timer1 vom Systemtakt"},
        {t85, "USICR", {{"USICR", 0x18}}, "Modus: Dreidraht; Takt: USCK, steigende Flanke; Interrupts: keine"},
        {t85, "USICR", {{"USICR", 0x2E}}, "Modus: Zweidraht; Takt: USCK, fallende Flanke, Zähler per USITC; "
                                           "Interrupts: keine"},
        {t85, "USICR", {{"USICR", 0xC6}}, "Modus: aus; Takt: Timer0 Vergleich; Interrupts: Start, Überlauf"},
        {t85, "TCCR1", {{"TCCR1", 0x51}}, "Vorteiler 1 vom Systemtakt; PWM A an; OC1A (PB1): nicht invertierend, "
                                           "/OC1A (PB0) invertiert"},
        {t85, "GTCCR", {{"GTCCR", 0x10}}, "OC1B (PB4): umschalten bei Gleichheit"},
        {t85, "USISR", {{"USISR", 0x45}}, "Zähler 5; Flags: Überlauf"},
        {t85, "PRR", {{"PRR", 0x0A}}, "abgeschaltet: Timer1, USI"},
        {t85, "ADMUX", {{"ADMUX", 0x8F}}, "Kanal Temperatursensor; Referenz intern 1,1 V; Ergebnis rechtsbündig"},
        {t85, "ADMUX", {{"ADMUX", 0xD7}}, "Differenz ADC2 − ADC3, Verstärkung 20; Referenz intern 2,56 V, "
                                           "Kondensator an AREF; Ergebnis rechtsbündig"},
        {t85, "OSCCAL", {{"OSCCAL", 0x80}}, "Abgleich des RC-Oszillators: 0 von 127, oberer Bereich"},
        {t85, "EEARL", {{"EEARL", 0xFF}, {"EEARH", 0x01}}, "EEPROM-Adresse 511"},
        {t85, "SP", {{"SP", 0x25D}}, "nächster freier Platz des Stapels: 0x025D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part->name) + " " + c.name + ": " + c.meaning);
        EXPECT_EQ(Meaning(RegistersOf(*c.part), c.name, c.values), c.meaning);
    }
    EXPECT_EQ(RegisterHex(FindRow(RegistersOf(*t85), "SP"), 0x25D), "0x025D");
    EXPECT_EQ(RegisterHex(FindRow(RegistersOf(*t13), "TCCR0B"), 3), "0x03");
}

// The kit's PWM example (fast PWM on OC0A, clock / 8, at 4.8 MHz): its
// registers read live from the running chip. The program never reads
// TCNT0, so the counter the view shows is worked out from the timer.
TEST_F(SerialTest, RegistersOfTheRunningPwmExampleReadLive)
{
    InstallHex(KORVA_EXAMPLES_DIR "/pwm/pwm.hex");
    Run();
    board->CatchUp();
    const AvrCore* core = Chip().Core();
    ASSERT_NE(core, nullptr);
    const auto rows = RegistersOf(Attiny13());
    RegisterValues v = RegisterValues::Read(rows, *core);
    EXPECT_EQ(v.Of("DDRB"), 0x01u);
    EXPECT_EQ(v.Of("TCCR0A"), 0x83u);
    EXPECT_EQ(v.Of("TCCR0B"), 0x02u);
    EXPECT_EQ(v.Meaning(static_cast<std::size_t>(v.Find("TCCR0B"))), "Modus: Fast-PWM, Vorteiler 8");
    EXPECT_EQ(v.Of("OSCCAL"), 0x52u);   // the 9.6 MHz byte at reset
    EXPECT_EQ(v.Of("SREG") & 0x80, 0u);
    EXPECT_EQ(v.Of("PC"), core->Pc());
    EXPECT_GE(v.Of("SP"), 0x90u);
    EXPECT_LE(v.Of("SP"), 0x9Fu);

    // 0.1 ms later: a count every 8 cycles the core ran (one less where
    // the prescaler stood short of its next count); OCR0A steps by one
    // every 4 ms.
    const unsigned tcnt = v.Of("TCNT0"), ocr = v.Of("OCR0A");
    const std::uint64_t cycle = core->Cycle();
    Delay(0.1);
    board->CatchUp();
    v = RegisterValues::Read(rows, *core);
    const std::uint64_t ran = core->Cycle() - cycle;
    EXPECT_GE(ran, 480u);
    const unsigned counted = (v.Of("TCNT0") - tcnt) & 0xFF;
    EXPECT_GE(counted, ran / 8);
    EXPECT_LE(counted, (ran + 7) / 8);
    Delay(8.1);
    board->CatchUp();
    v = RegisterValues::Read(rows, *core);
    EXPECT_EQ((v.Of("OCR0A") - ocr) & 0xFF, 2u);
    // PINB shows OC0A's level on PB0 (the program never writes PORTB).
    EXPECT_EQ(v.Of("PINB") & 1, Chip().PinLevels() & 1u);
    EXPECT_EQ(Faults(), "");
}

// Reading the registers at every 0.05 ms changes nothing the program does:
// timer0.hex's reports and PB0's changes are those of a run without.
TEST_F(SerialTest, ReadingTheRegistersLeavesTheProgramAlone)
{
    const auto run = [this](bool peek) {
        const Row fresh(*this);
        InstallHex(KORVA_CHIP_DIR "/timer0.hex");
        Fuses(0x7A, 0xFF);
        Memory().eeprom.fill(0xFF);
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
        for (int i = 0; i < 5000; ++i) {
            Delay(0.05);
            board->CatchUp();
            if (peek && Chip().Core()) (void)RegisterValues::Read(RegistersOf(Attiny13()), *Chip().Core());
        }
        return board->GetTrace().Text(TraceKind::Portb) + "|" + std::to_string(Memory().eeprom[0]) + "," +
               std::to_string(Memory().eeprom[1]);
    };
    const std::string plain = run(false);
    EXPECT_GT(plain.size(), 1000u);
    EXPECT_EQ(run(true), plain);
}

// tests/chip/registers85 on an ATtiny85: its own registers, by their names.
TEST_F(SerialTest, TheAttiny85ShowsItsOwnRegisters)
{
    board->RequirePart(*PartByName("attiny85"));
    const HexLoadResult r = LoadHexFile(KORVA_CHIP_DIR "/registers85.hex", nullptr);
    ASSERT_TRUE(r.ok) << r.error << r.problem;
    std::copy(FlashImage, FlashImage + HighestAddress + 1, Memory().flash.begin());
    Memory().fuseLow = 0xE2;   // 8 MHz
    board->SetResetJumper(ResetJumper::Open);
    SetRts(1);
    Delay(100);
    board->CatchUp();
    ASSERT_NE(Chip().Core(), nullptr);
    const RegisterValues v = RegisterValues::Read(RegistersOf(*PartByName("attiny85")), *Chip().Core());
    const std::pair<const char*, unsigned> expected[] = {
        {"DDRB", 0x12}, {"OCR1C", 199}, {"OCR1A", 50}, {"TCCR1", 0xE7}, {"GTCCR", 0x60}, {"USIDR", 0xA5},
        {"USICR", 0x18}, {"PRR", 0x01}, {"TIMSK", 0x42}, {"OSCCAL", 0x62},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(v.Of(name), value) << name;
    EXPECT_EQ(v.Of("SP"), Memory().eeprom[0] | Memory().eeprom[1] << 8u);
    EXPECT_EQ(v.Meaning(static_cast<std::size_t>(v.Find("PRR"))), "abgeschaltet: ADC");
    // Timer1's PWM on PB1 reaches RXD: the board reads it as garbled bytes.
    EXPECT_EQ(FaultsButGarbledBytes(), "");
}
