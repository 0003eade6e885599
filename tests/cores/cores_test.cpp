// Both tools' sequences in one program: they link together and share the
// ISP link's fuse pair, each tool setting its own values before it writes.
#include "ispprog/core/isp_actions.h"
#include "testbench/core/install.h"

#include "serial/serial_line.h"
#include "tests/support/recording_port.h"

#include <gtest/gtest.h>

namespace {

TEST(BothCores, EachToolWritesItsOwnFusePair)
{
    FakePort port;
    ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1);
    SilentUi ui;
    RunFuseProg(ui, "128 kHz");
    EXPECT_EQ(HighFuse, 0xEB);
    EXPECT_EQ(LowFuse, 0x7B);
    ProgramFuses(ui);
    EXPECT_EQ(HighFuse, 0xEB);
    EXPECT_EQ(LowFuse, 0x79);
    RunFuseProg(ui, "4,8 MHz / 8");
    EXPECT_EQ(LowFuse, 0x69);
    CloseCom();
}

}  // namespace
