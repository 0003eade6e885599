// The board window's "avr-gdb an Port" on a virtual board and clock: a
// local connection from the test stands in for avr-gdb (POSIX sockets; the
// board tests run Debian's avr-gdb itself).
#include "board/gdb_server.h"
#include "board/window/board_window.h"
#include "board/window/gdb_control.h"
#include "board/window/speed_bar.h"
#include "tests/board/board_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class BoardWindowTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        window = std::make_unique<BoardWindow>(*board);
    }
    void TearDown() override
    {
        window.reset();
        BoardTest::TearDown();
    }
    std::string Shown(const char* name)
    {
        window->Refresh();
        return window->findChild<QLabel*>(name)->text().toStdString();
    }
    std::unique_ptr<BoardWindow> window;
};

// "avr-gdb an Port": a port in use is refused in German; a free one waits
// for avr-gdb, and a connection pauses the chip until it goes.
TEST_F(BoardWindowTest, GdbCheckBoxServesOnAFreePortAndRefusesOneInUse)
{
    GdbControl& gdb = *window->Speed->Gdb;
    GdbSocket taken;
    std::string error;
    ASSERT_TRUE(taken.Listen(0, error)) << error;
    gdb.Port->setValue(taken.Port());
    gdb.Serve->click();
    EXPECT_FALSE(gdb.Serve->isChecked());
    EXPECT_EQ(Shown("GdbState"), "Port " + std::to_string(taken.Port()) +
                                     " ist belegt (ein anderes Programm nutzt ihn): anderen Port wählen");
    const int port = taken.Port();
    taken.Close();

    gdb.Serve->click();
    ASSERT_TRUE(gdb.Serve->isChecked());
    EXPECT_EQ(Shown("GdbState"), "wartet auf avr-gdb (127.0.0.1:" + std::to_string(port) + ")");
    EXPECT_FALSE(gdb.Port->isEnabled());
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    gdb.Server().Poll();
    gdb.Refresh();
    EXPECT_TRUE(board->Speed().Paused());
    EXPECT_EQ(Shown("GdbState"), "avr-gdb verbunden, hält den Chip an");
    ::close(fd);
    gdb.Server().Poll();   // gone without detaching: the chip runs on
    EXPECT_FALSE(board->Speed().Paused());
    gdb.Serve->click();
    EXPECT_FALSE(gdb.Server().Serving());
    EXPECT_EQ(Shown("GdbState"), "");
}

}  // namespace
