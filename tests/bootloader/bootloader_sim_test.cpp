// examples/bootloader/VTQT417.hex run on simavr's ATtiny13 at 4.8 MHz: the
// test is the PC on the wire, driving PB2 (RXD, inverted: start bit high)
// and decoding PB1 (TXD) at 125 cycles a bit.
extern "C" {
#include <avr_eeprom.h>
#include <avr_flash.h>
#include <avr_ioport.h>
#include <sim_avr.h>
}

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kBit = 125;          // cycles at 38400 baud
constexpr int kSpmcsr = 0x57;      // data address
constexpr int kOsccal = 0x51;

// The data records of an Intel HEX file into flash (checksums not checked:
// the file is ours).
bool LoadHex(const char* path, std::uint8_t* flash, unsigned size)
{
    std::ifstream in(path);
    std::string line;
    int records = 0;
    while (std::getline(in, line)) {
        if (line.size() < 11 || line[0] != ':') return false;
        const auto byte = [&](std::size_t i) { return std::stoi(line.substr(1 + 2 * i, 2), nullptr, 16); };
        const int count = byte(0);
        const unsigned address = static_cast<unsigned>(byte(1) << 8 | byte(2));
        if (byte(3) == 1) return records > 0;
        for (int i = 0; i < count; ++i) {
            if (address + i >= size) return false;
            flash[address + i] = static_cast<std::uint8_t>(byte(4 + i));
        }
        ++records;
    }
    return false;
}

class BootSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        avr = avr_make_mcu_by_name("attiny13");
        ASSERT_NE(avr, nullptr);
        avr_init(avr);
        avr->frequency = 4800000;
        avr->log = 0;
        // The tiny13 core has no self-programming module: add one.
        flash = avr_flash_t{};
        flash.r_spm = kSpmcsr;
        flash.spm_pagesize = 32;
        flash.selfprgen = AVR_IO_REGBIT(kSpmcsr, 0);
        flash.pgers = AVR_IO_REGBIT(kSpmcsr, 1);
        flash.pgwrt = AVR_IO_REGBIT(kSpmcsr, 2);
        flash.blbset = AVR_IO_REGBIT(kSpmcsr, 3);
        avr_flash_init(avr, &flash);
        // simavr leaves its page buffer's "used" marks uninitialised.
        std::memset(flash.tmppage_used, 0, flash.spm_pagesize / 2);
        ASSERT_TRUE(LoadHex(KORVA_BOOTLOADER_HEX, avr->flash, 1024));
        rxd = avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), 2);
        avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), 1), &BootSim::OnTxd, this);
        avr->data[kOsccal] = 0x4A;   // the factory value the chip loads at reset
    }
    void TearDown() override
    {
        if (avr) avr_terminate(avr);
        avr = nullptr;
        edges.clear();
        from = 0;
    }

    static void OnTxd(avr_irq_t*, uint32_t value, void* param)
    {
        auto* self = static_cast<BootSim*>(param);
        self->edges.push_back({self->avr->cycle, value != 0});
    }
    void RunFor(double cycles)
    {
        const avr_cycle_count_t end = avr->cycle + static_cast<avr_cycle_count_t>(cycles);
        while (avr->cycle < end) {
            const int state = avr_run(avr);
            ASSERT_NE(state, cpu_Crashed);
            ASSERT_NE(state, cpu_Done);
        }
    }
    void Rxd(bool high) { avr_raise_irq(rxd, high ? 1 : 0); }
    // One byte at baud (cycles a bit scaled), then idle for gapMs.
    void Send(std::uint8_t value, double gapMs = 5, int baud = 38400)
    {
        const double bit = 4800000.0 / baud;
        Rxd(true);                                  // start bit
        RunFor(bit);
        for (int i = 0; i < 8; ++i) {
            Rxd(((value >> i) & 1) == 0);
            RunFor(bit);
        }
        Rxd(false);                                 // stop bit, idle
        RunFor(bit + gapMs * 4800);
    }
    // The bytes PB1 sent since the last call.
    std::vector<int> Received()
    {
        std::vector<int> bytes;
        const auto level = [&](avr_cycle_count_t at) {
            bool l = false;
            for (const auto& e : edges)
                if (e.first <= at) l = e.second;
            return l;
        };
        avr_cycle_count_t t = from;
        for (const auto& e : edges) {
            if (e.first < t || !e.second) continue;  // a start bit: rising
            const avr_cycle_count_t start = e.first;
            int v = 0;
            for (int i = 0; i < 8; ++i)
                if (!level(start + kBit * 3 / 2 + i * kBit)) v |= 1 << i;
            bytes.push_back(v);
            t = start + 10 * kBit - kBit / 2;
        }
        from = avr->cycle;
        return bytes;
    }
    std::uint8_t Eeprom(int address)
    {
        avr_eeprom_desc_t d{};
        d.offset = static_cast<std::uint16_t>(address);
        d.size = 1;
        avr_ioctl(avr, AVR_IOCTL_EEPROM_GET, &d);
        return d.ee ? d.ee[0] : 0;
    }
    std::vector<int> Frame(int address, const std::array<std::uint8_t, 32>& data)
    {
        Send(0xC9, 10);
        Send(static_cast<std::uint8_t>(address >> 8), 10);
        Send(static_cast<std::uint8_t>(address), 20);
        for (std::uint8_t b : data) Send(b, 5);
        RunFor(20 * 4800);
        return Received();
    }

    avr_t* avr = nullptr;
    avr_flash_t flash{};
    avr_irq_t* rxd = nullptr;
    std::vector<std::pair<avr_cycle_count_t, bool>> edges;
    avr_cycle_count_t from = 0;
};

std::array<std::uint8_t, 32> Pattern(int seed)
{
    std::array<std::uint8_t, 32> d{};
    for (int i = 0; i < 32; ++i) d[i] = static_cast<std::uint8_t>(seed + 7 * i);
    return d;
}

TEST_F(BootSim, GreetsAfterTheBreakAndWritesFrames)
{
    Rxd(true);   // the break, held from power-up
    RunFor(4800);
    EXPECT_EQ(Received(), std::vector<int>{});
    Rxd(false);
    RunFor(4800);
    EXPECT_EQ(Received(), std::vector<int>{0x69});

    struct Case {
        int address;
        int status;
        bool written;
    };
    const Case cases[] = {{0x00A0, 'o', true}, {0x02E0, 'o', true}, {0x0300, 'r', false}, {0x03E0, 'r', false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto data = Pattern(c.address >> 5);
        std::vector<int> expected(data.begin(), data.end());
        expected.push_back(c.status);
        EXPECT_EQ(Frame(c.address, data), expected);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(avr->flash[c.address + i] == data[i], c.written) << i;
    }
}

TEST_F(BootSim, RunCommandJumpsToTheResetSlot)
{
    Rxd(true);
    RunFor(4800);
    Rxd(false);
    RunFor(4800);
    EXPECT_EQ(Received(), std::vector<int>{0x69});
    auto slot = Pattern(23);
    slot[28] = 0xFF;   // word 0x17E: RJMP to itself (0xCFFF)
    slot[29] = 0xCF;
    std::vector<int> expected(slot.begin(), slot.end());
    expected.push_back('o');
    EXPECT_EQ(Frame(0x2E0, slot), expected);
    Send(0xCB, 1);
    EXPECT_EQ(avr->pc, 0x2FCu);
}

TEST_F(BootSim, WithoutTheBreakItRunsTheProgramOrCalibrates)
{
    avr->flash[0x2FC] = 0xFF;   // an RJMP to itself in the reset slot
    avr->flash[0x2FD] = 0xCF;
    RunFor(4800);
    EXPECT_EQ(avr->pc, 0x2FCu);
    EXPECT_EQ(Received(), std::vector<int>{});
}

TEST_F(BootSim, CalibrationStreamEndsInTheEeprom)
{
    struct Case {
        int baud;
        int osccal;   // EEPROM byte 63 afterwards
    };
    const Case cases[] = {{38400, 0x4A}, {9600, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        TearDown();
        SetUp();
        RunFor(4800);
        Send(0xFF, 0, c.baud);
        for (int i = 0; i < 20; ++i) Send(0x00, 20, c.baud);
        RunFor(5 * 4800);
        EXPECT_EQ(Eeprom(63), c.osccal);
    }
}

}  // namespace
