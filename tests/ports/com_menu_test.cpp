// The COM menu headless on a fake sysfs and /dev tree: what each entry
// says, entries with nothing behind them disabled, the list read again
// when the menu opens, the checked entry whose adapter went, and a click
// on an entry whose adapter went in the meantime.
#include "frame/com_menu.h"
#include "frame/port_setting.h"
#include "serial/serial_line.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/no_real_ports.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

const FakeSysfs::Usb kFtdi{"FT232R USB UART", "FTDI", "A50285BI", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", 1};
const FakeSysfs::Usb kCh340{"USB Serial", "1a86", "", "usb-1a86_USB_Serial-if00-port0", 3};

class Menu : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int n = 1; n <= 9; ++n) unsetenv(("KORVANO_COM" + std::to_string(n)).c_str());
        line.UseOpener([this](const std::string& device, OpenError& error) {
            opened += device + ";";
            error.text = device + ": refused by the test";
            return std::unique_ptr<PortBackend>();
        });
        tree.AddBuiltIn("ttyS0", 4);
        tree.AddBuiltIn("ttyS1", 0);
        tree.SetConsoles("ttyS0");
        tree.AddUsb("ttyUSB0", kFtdi);
        setenv("KORVANO_COM9", "virtual", 1);
    }
    void TearDown() override
    {
        CloseCom();
        UseTestEnvironment();
    }
    // Opens the menu as a click on "COM" does, and closes it again.
    void OpenMenu(ComMenu& menu)
    {
        menu.comMenu->popup(QPoint(0, 0));
        menu.comMenu->hide();
    }
    // "text|enabled|checked" of each entry that is not empty.
    static std::string Entries(const ComMenu& menu)
    {
        std::string text;
        for (QAction* a : menu.com)
            text += a->text().toStdString() + (a->isEnabled() ? "" : " [aus]") + (a->isChecked() ? " [x]" : "") + "\n";
        return text;
    }
    ComScope line;
    FakeSysfs tree;
    std::string opened;
    QMainWindow window;
};

const char* const kEmpty = "  (kein Ger\xC3\xA4t) [aus]\n";

TEST_F(Menu, ShowsWhatIsBehindEachNumberAndFindsNewAdapters)
{
    ComMenu menu(&window);
    EXPECT_EQ(Entries(menu), std::string("COM1  (Systemkonsole) [aus]\n") +
                                 "COM2  /dev/ttyUSB0 \xE2\x80\x93 FT232R USB UART\n" +
                                 "COM3" + kEmpty + "COM4" + kEmpty + "COM5" + kEmpty + "COM6" + kEmpty +
                                 "COM7" + kEmpty + "COM8" + kEmpty + "COM9  virtuelles Board\n");
    EXPECT_EQ(menu.com[0]->objectName(), "Com11");
    EXPECT_EQ(menu.com[8]->objectName(), "COM91");

    // Plugged in while the tool runs: there the next time the menu opens.
    FakeSysfs::Usb odd = kCh340;
    odd.product = "AT&T Kabel";  // no keyboard mnemonic from a device's name
    tree.AddUsb("ttyACM0", odd);
    EXPECT_EQ(menu.com[2]->text().toStdString(), "COM3  (kein Ger\xC3\xA4t)");
    OpenMenu(menu);
    EXPECT_EQ(menu.com[2]->text().toStdString(), "COM3  /dev/ttyACM0 \xE2\x80\x93 AT&&T Kabel");
    EXPECT_TRUE(menu.com[2]->isEnabled());
    EXPECT_EQ(opened, "");  // listing opened nothing
}

TEST_F(Menu, TheCheckedEntryOfAVanishedAdapterStaysMarkedAsMissing)
{
    ComMenu menu(&window);
    menu.ShowChecked(2);  // as after the port was opened
    tree.Unplug("ttyUSB0");
    OpenMenu(menu);
    EXPECT_EQ(menu.com[1]->text().toStdString(), "COM2  /dev/ttyUSB0 \xE2\x80\x93 FT232R USB UART (fehlt)");
    EXPECT_FALSE(menu.com[1]->isEnabled());
    EXPECT_TRUE(menu.com[1]->isChecked());

    tree.AddUsb("ttyUSB3", kFtdi);  // back, under another kernel name
    OpenMenu(menu);
    EXPECT_EQ(menu.com[1]->text().toStdString(), "COM2  /dev/ttyUSB3 \xE2\x80\x93 FT232R USB UART");
    EXPECT_TRUE(menu.com[1]->isEnabled());
}

TEST_F(Menu, AClickOnAnEntryWhoseAdapterWentOpensNothing)
{
    ComMenu menu(&window);
    QObject::connect(&menu, &ComMenu::PortChosen, [&](int n) {
        ChoosePort(n, kKorvatestPort);
        menu.ShowChecked(CheckedPort());
    });
    OpenMenu(menu);
    tree.Unplug("ttyUSB0");  // while the menu is open
    menu.com[1]->trigger();
    EXPECT_EQ(opened, "");
    EXPECT_EQ(PortNumber, 0);
    EXPECT_EQ(menu.Checked(), 0);
    EXPECT_EQ(menu.com[1]->text().toStdString(), std::string("COM2") + "  (kein Ger\xC3\xA4t)");
    EXPECT_FALSE(menu.com[1]->isEnabled());

    menu.com[8]->trigger();  // the virtual board is there; it has no opener here
    EXPECT_EQ(PortNumber, 0);
}

}  // namespace
