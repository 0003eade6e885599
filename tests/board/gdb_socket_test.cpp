// The avr-gdb server's socket and port value on every platform (the
// Windows set runs it under wine): 127.0.0.1, a port the system picks, a
// port in use refused and said so.
#include "board/gdb_server.h"

#include <gtest/gtest.h>

namespace {

TEST(GdbSocket, ListensAndRefusesAPortInUse)
{
    GdbSocket first, second;
    std::string error;
    ASSERT_TRUE(first.Listen(0, error)) << error;
    EXPECT_GT(first.Port(), 0);
    EXPECT_FALSE(first.Connected());
    EXPECT_FALSE(first.Accept());   // nobody waits: at once, no wait
    EXPECT_FALSE(second.Listen(first.Port(), error));
    EXPECT_TRUE(second.PortInUse());
    EXPECT_EQ(error, "port " + std::to_string(first.Port()) + " on 127.0.0.1 is in use by another program");
    const int port = first.Port();
    first.Close();
    EXPECT_TRUE(second.Listen(port, error)) << error;   // free again
}

TEST(GdbPort, OnlyAPortNumber)
{
    const struct {
        const char* text;
        int port;
    } cases[] = {{"1234", 1234}, {"1", 1}, {"65535", 65535}, {"0", 0}, {"65536", 0}, {"12ab", 0}, {"", 0},
                 {"-5", 0}, {"+80", 0}, {" 80", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int port = 0;
        std::string error;
        EXPECT_EQ(ParseGdbPort(c.text, port, error), c.port != 0);
        if (c.port) EXPECT_EQ(port, c.port);
        else EXPECT_EQ(error, "\"" + std::string(c.text) + "\": use a TCP port from 1 to 65535 (1234)");
    }
}

}  // namespace
