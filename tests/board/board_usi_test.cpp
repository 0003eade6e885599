// The ATtiny25/45/85's USI against its data sheet: tests/chip/usi85 runs
// on the ATtiny85 at 8 MHz, reports in its EEPROM what it read, and shows
// DO (PB1) and USCK (PB2) on the trace; as a slave it is clocked by the
// board's TXD and answers on CTS.
#include "serial_fixture.h"

#include <cstdlib>

namespace {

class UsiTest : public SerialTest {
protected:
    // A program of tests/chip for the ATtiny85 at 8 MHz, RES open, supply on.
    void Start(const char* name) { LoadChipProgram("attiny85", std::string(KORVA_CHIP_DIR "/") + name + ".hex", 0xE2); }
    // The faults but the PC's garbled bytes: DO drives RXD too, and the
    // port decodes its bits at 38400 baud.
    std::string OtherFaults() { return FaultsButGarbledBytes(); }
    // The trace's port B levels, in order.
    std::vector<int> Levels()
    {
        std::vector<int> out;
        for (const TraceEvent& e : board->GetTrace().Events())
            if (e.kind == TraceKind::Portb) out.push_back(static_cast<int>(std::strtol(e.text.c_str(), nullptr, 16)));
        return out;
    }
};

// The levels of PB<bit> at USCK's (PB2) rising edges as '0' and '1'; the
// line must not change at a rising edge (the other side samples it then):
// where it did, changedAtRise names the trace line.
std::string BitsAtRisingEdges(const std::vector<int>& levels, int bit, std::string& changedAtRise)
{
    std::string bits;
    for (std::size_t i = 1; i < levels.size(); ++i) {
        if ((levels[i - 1] & 4) || !(levels[i] & 4)) continue;
        if ((levels[i - 1] ^ levels[i]) & 1 << bit) changedAtRise += std::to_string(i) + " ";
        bits += (levels[i] >> bit) & 1 ? '1' : '0';
    }
    return bits;
}

}  // namespace

TEST_F(UsiTest, ThreeWireMasterShiftsCountsAndDrivesDoAndUsck)
{
    Start("usi85");
    Delay(150);   // 64 ms start-up, the master parts take about 8 ms
    board->CatchUp();
    struct Row {
        const char* what;
        int at, want;
    };
    const Row rows[] = {
        {"USITC loop: byte read from DI", 0, 0x6C},
        {"USITC loop: USIBR", 1, 0x6C},
        {"USITC loop: strobes until USIOIF", 2, 16},
        {"USITC loop: USISR", 3, 0x40},
        {"fast master: byte read", 4, 0x93},
        {"fast master: USISR (8 counts, no overflow)", 5, 0x08},
        {"USICLK from 8: USISR", 6, 0x40},
        {"USICLK from 8: USIBR", 7, 0xF0},
        {"USI_OVF interrupts", 8, 1},
        {"PRUSI: USIDR frozen", 9, 0x81},
        {"PRUSI: USISR frozen", 10, 0x03},
        {"PRUSI off: shifts again", 11, 0x03},
        {"timer0 compare A clock: USISR", 12, 0x05},
        {"timer0 compare A clock: USIDR", 13, 0xE0},
    };
    for (const Row& r : rows) EXPECT_EQ(Ee(r.at), r.want) << r.what;
    // DO sent 0xA5 in the USITC loop and 0x5A in the fast master, its bits
    // steady at USCK's rising edges.
    std::string changedAtRise;
    EXPECT_EQ(BitsAtRisingEdges(Levels(), 1, changedAtRise), "10100101" "01011010")
        << board->GetTrace().Text(TraceKind::Portb).substr(0, 2000);
    EXPECT_EQ(changedAtRise, "") << board->GetTrace().Text(TraceKind::Portb).substr(0, 600);
    EXPECT_EQ(board->GetTrace().Thinned(), 0u);
    EXPECT_EQ(OtherFaults(), "");
}

TEST_F(UsiTest, ThreeWireSlaveClockedOnUsckFromOutside)
{
    Start("usi85");
    SetDtr(0);
    SetTxd(0);
    Delay(150);
    board->CatchUp();
    ASSERT_TRUE(Chip().PinLevels() & 0x08) << "the program is not ready for the slave part";
    // SPI mode 0 from the PC: DI (DTR) set and DO (CTS) read while USCK
    // (TXD) is low, then a rising and a falling edge; 1 ms each.
    const int in = 0x96;
    int out = 0;
    for (int bit = 7; bit >= 0; --bit) {
        SetDtr((in >> bit) & 1);
        Delay(1);
        out = out << 1 | (GetCts() ? 1 : 0);
        SetTxd(1);
        Delay(1);
        SetTxd(0);
        Delay(1);
    }
    Delay(20);   // the three EEPROM writes
    board->CatchUp();
    EXPECT_EQ(out, 0xC3);
    EXPECT_EQ(Ee(14), in);
    EXPECT_EQ(Ee(15), in);     // USIBR
    EXPECT_EQ(Ee(16), 0xC0);   // USISIF (every edge) and USIOIF, count 0
    // Asleep in power-down: the next edge wakes the chip through USI_START
    // and is not counted.
    ASSERT_EQ(Chip().What(), ChipRun::Sleeping);
    SetTxd(1);
    Delay(20);
    board->CatchUp();
    EXPECT_EQ(Ee(17), 1);
    EXPECT_EQ(Ee(18), 0);
    EXPECT_EQ(OtherFaults(), "");
}

TEST_F(UsiTest, TwoWireMasterStartByteAndStopOnOpenDrainLines)
{
    Start("twi85");
    SetDtr(1);   // SDA and SCL released read high
    SetTxd(1);
    Delay(150);
    board->CatchUp();
    struct Row {
        const char* what;
        int at, want;
    };
    const Row rows[] = {
        {"SDA and SCL released", 0, 0x05},
        {"PORTB0 pulls SDA low", 1, 0},
        {"a start condition: USISIF", 2, 0x80},
        {"SCL held low after the start", 3, 0},
        {"USISIF cleared releases SCL", 4, 1},
        {"the byte read back from SDA", 5, 0xA5},
        {"USIBR", 6, 0xA5},
        {"USISR after 16 strobes", 7, 0x40},
        {"a stop condition: USIPF", 8, 0x20},
        {"PORTB0 against the latch: USIDC", 9, 0x10},
    };
    for (const Row& r : rows) EXPECT_EQ(Ee(r.at), r.want) << r.what;
    // SDA at SCL's rising edges, steady there: SCL released after the
    // start (SDA low), the byte, SCL released before the stop (SDA low).
    std::string changedAtRise;
    EXPECT_EQ(BitsAtRisingEdges(Levels(), 0, changedAtRise), "0" "10100101" "0")
        << board->GetTrace().Text(TraceKind::Portb).substr(0, 3000);
    EXPECT_EQ(changedAtRise, "");
    EXPECT_EQ(OtherFaults(), "");
    {
        // Open drain: released, SDA reads what DTR gives it, low now.
        const BoardTest::Row fresh(*this);
        Start("twi85");
        SetTxd(1);
        Delay(150);
        board->CatchUp();
        EXPECT_EQ(Ee(0), 0x04);
    }
}
