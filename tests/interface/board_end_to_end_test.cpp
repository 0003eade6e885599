// The Interface and Scope tabs against the virtual board running the kit's
// firmware, on the virtual clock: the window's handlers, the serial line
// unit and the board's firmware end to end.
#include "board/board_port.h"
#include "board/running_chip.h"
#include "isp/flash_image.h"
#include "serial/serial_line.h"
#include "tests/support/virtual_board_fixture.h"
#include "testbench/ui/form.h"
#include "testbench/ui/widgets.h"
#include "tests/support/no_real_ports.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

AnalogInput Dc(double volts) { return {WaveShape::Dc, 0, 0, volts}; }

class OnTheBoard : public ::testing::Test, protected VirtualBoardFixture<> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // Every port name on the virtual board; a real device is never opened.
        UseTestEnvironment();
        RefuseRealDevices();
        // The kit's interface firmware (examples/firmware) executed by the
        // chip; 38400 baud at the fuses korvatest installs.
        ChipMemory& m = board->GetChip().Memory();
        ASSERT_TRUE(LoadHexFile(KORVA_EXAMPLES_DIR "/firmware/firmware.hex", nullptr).ok);
        std::copy(FlashImage, FlashImage + kFlashSize, m.flash.begin());
        m.fuseLow = 0x79;
        m.fuseHigh = 0xEB;
        board->SetResetJumper(ResetJumper::Open);
        board->Inputs().adc2 = Dc(3.3);
        board->Inputs().adc3 = Dc(5.1);
        board->Inputs().pb3 = true;
        form = std::make_unique<TForm1>();  // opens COM1, supply on
        ASSERT_TRUE(ComOpen()) << ComLastError();
        Delay(100);  // the chip's start-up
        QLocale::setDefault(QLocale(QLocale::German));
    }
    void TearDown() override
    {
        form.reset();
        CloseCom();
        QDir::setCurrent(oldDir);
        QLocale::setDefault(QLocale::c());
    }
    // The first row of a trace's colour (ADC2 blue, ADC3 red) in column x,
    // inside the frame.
    int RowOf(int x, QRgb colour = kAdc2) const
    {
        const QImage& c = form->PaintBox1->Canvas();
        for (int y = 1; y < 256; ++y)
            if (c.pixel(x, y) == colour) return y;
        return -1;
    }
    static constexpr QRgb kAdc2 = qRgb(0, 70, 200);
    static constexpr QRgb kAdc3 = qRgb(200, 30, 30);

    QTemporaryDir dir;
    QString oldDir;
    std::unique_ptr<TForm1> form;
};

TEST_F(OnTheBoard, PollReadsPinsAndVolts)
{
    form->TabControl1->setCurrentIndex(TForm1::TabInterface);
    form->CheckBox2->setChecked(true);  // ddrb.3: PB3 an output, driven low
    form->Timer2Timer();
    EXPECT_TRUE(form->CheckBox7->isChecked());   // PB0 follows DTR, which is on
    EXPECT_FALSE(form->CheckBox8->isChecked());  // the output wins over the switch
    EXPECT_FALSE(form->CheckBox9->isChecked());
    EXPECT_EQ(form->Edit2->text(), " 3,3 V");
    EXPECT_EQ(form->Edit3->text(), " 5,1 V");
    form->CheckBox2->setChecked(false);
    form->Timer2Timer();
    EXPECT_TRUE(form->CheckBox8->isChecked());   // the switch on PB3 again
    board->CatchUp();
    EXPECT_EQ(board->Runner()->Ddrb(), 0x02);  // PB1 stays the serial output
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
}

// No firmware answering: the chip held in reset, or another program (the
// echo example) in the flash. The tabs say "keine Antwort" and why instead
// of volts and a line that were never measured.
TEST_F(OnTheBoard, WithoutTheFirmwareTheTabsSayNoAnswer)
{
    const struct {
        const char* name;
        std::function<void()> make;
    } rows[] = {
        {"RES an GND", [&] { board->SetResetJumper(ResetJumper::Gnd); }},
        {"the echo example",
         [&] {
             board->SetResetJumper(ResetJumper::Gnd);
             ASSERT_TRUE(LoadHexFile(KORVA_EXAMPLES_DIR "/echo/echo.hex", nullptr).ok);
             std::copy(FlashImage, FlashImage + kFlashSize, board->GetChip().Memory().flash.begin());
             board->SetResetJumper(ResetJumper::Open);
             Delay(100);
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        r.make();
        form->TabControl1->setCurrentIndex(TForm1::TabInterface);
        form->Timer2Timer();
        EXPECT_EQ(form->Edit2->text(), " keine Antwort");
        EXPECT_EQ(form->Edit3->text(), " keine Antwort");
        EXPECT_FALSE(form->CheckBox7->isChecked() || form->CheckBox8->isChecked() || form->CheckBox9->isChecked());
        EXPECT_FALSE(form->InterfaceNote->isHidden());

        form->TabControl1->setCurrentIndex(TForm1::TabScope);
        form->Button4->click();
        EXPECT_FALSE(form->ScopeNote->isHidden());
        for (int x : {100, 360}) EXPECT_EQ(RowOf(x), -1) << x;   // no line
        form->Button5->click();
        EXPECT_FALSE(form->ScopeNote->isHidden());
        for (int x : {100, 360}) EXPECT_EQ(RowOf(x, kAdc3), -1) << x;
    }
}

// The board's port, but the first answer byte read is lost on the way.
class LosingPort : public PortBackend {
public:
    explicit LosingPort(std::unique_ptr<PortBackend> inner) : inner_(std::move(inner)) {}
    PortStatus Configure(long baud) override { return inner_->Configure(baud); }
    void SetTimeouts(int r, int w) override { inner_->SetTimeouts(r, w); }
    PortStatus Write(std::uint8_t v) override { return inner_->Write(v); }
    PortStatus Read(int& byte) override
    {
        const PortStatus status = inner_->Read(byte);
        if (status != 0 || byte < 0 || lost_) return status;
        lost_ = true;
        return inner_->Read(byte);  // the next byte, if one comes in time
    }
    PortStatus Purge() override { return inner_->Purge(); }
    PortStatus InQueue(int& count) override { return inner_->InQueue(count); }
    PortStatus SetDtr(bool on) override { return inner_->SetDtr(on); }
    PortStatus SetRts(bool on) override { return inner_->SetRts(on); }
    PortStatus SetBreak(bool on) override { return inner_->SetBreak(on); }
    PortStatus GetCts(bool& on) override { return inner_->GetCts(on); }

private:
    std::unique_ptr<PortBackend> inner_;
    bool lost_ = false;
};

TEST_F(OnTheBoard, PollAfterALostByteCostsOneTickOnly)
{
    const PortOpener boardOpener = BoardOpener(*board);
    ComScope losing;
    losing.UseVirtualOpener([boardOpener](const std::string& device, OpenError& error) {
        std::unique_ptr<PortBackend> inner = boardOpener(device, error);
        return inner ? std::make_unique<LosingPort>(std::move(inner)) : nullptr;
    });
    form->ComClick(1);  // COM1 again, now through the losing port
    ASSERT_TRUE(ComOpen()) << ComLastError();
    Delay(100);
    form->TabControl1->setCurrentIndex(TForm1::TabInterface);

    const double start = clock.NowMs();
    form->Timer2Timer();  // PINB's answer lost: one read time-out, the ADC answers come late
    EXPECT_LE(clock.NowMs() - start, 500);
    Delay(1000);          // the next tick, a second later
    form->Timer2Timer();
    EXPECT_TRUE(form->CheckBox7->isChecked());
    EXPECT_TRUE(form->CheckBox8->isChecked());
    EXPECT_FALSE(form->CheckBox9->isChecked());
    EXPECT_EQ(form->Edit2->text(), " 3,3 V");
    EXPECT_EQ(form->Edit3->text(), " 5,1 V");
}

TEST_F(OnTheBoard, ScopeShotsDrawTheInputs)
{
    form->TabControl1->setCurrentIndex(TForm1::TabScope);
    board->Inputs().adc2 = Dc(5.1);   // code 512, sample 128
    board->Inputs().adc3 = Dc(2.55);  // sample 64
    form->Button4->click();
    for (int x : {1, 100, 360}) EXPECT_EQ(RowOf(x), 127) << x;
    form->Button5->click();
    for (int x : {1, 100, 360}) EXPECT_EQ(RowOf(x), 127) << x;
    const QImage& c = form->PaintBox1->Canvas();
    for (int x : {1, 100, 361}) EXPECT_EQ(c.pixel(x, 191), kAdc3) << x;
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
}

}  // namespace
