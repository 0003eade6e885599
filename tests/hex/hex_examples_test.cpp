// The example programs' committed HEX files load to the same bytes as the
// binutils' own HEX reader gives, and fit below the bootloader.
#include "tests/support/hex_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr int kProgramLimit = 0x2E0;  // the bootloader's area starts at 0x300

bool OnPath(const std::string& tool)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / tool)) return true;
    }
    return false;
}

class ExampleHexTest : public testing::TestWithParam<const char*> {};

TEST_P(ExampleHexTest, LoadsLikeObjcopy)
{
    if (!OnPath("avr-objcopy")) GTEST_SKIP() << "avr-objcopy not found on PATH (package binutils-avr)";
    const std::string name = GetParam();
    const std::string hex = std::string(KORVA_EXAMPLES_DIR) + "/" + name + "/" + name + ".hex";
    TempDir dir;
    const std::string bin = (dir.path() / (name + ".bin")).string();
    const std::string command =
        "avr-objcopy -I ihex -O binary --gap-fill 0xFF '" + hex + "' '" + bin + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(bin, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    LinesBox box;
    const HexLoadResult r = LoadHexFile(hex, &box);
    ASSERT_TRUE(r.ok) << r.error << r.problem;
    ASSERT_FALSE(bytes.empty());
    EXPECT_LE(static_cast<int>(bytes.size()), kProgramLimit);
    EXPECT_EQ(HighestAddress, bytes.size() - 1);
    for (int a = 0; a < kFlashImageSize; ++a) {
        const int want = a < static_cast<int>(bytes.size()) ? static_cast<unsigned char>(bytes[a]) : 0xFF;
        ASSERT_EQ(FlashImage[a], want) << "address " << a;
    }
    // Word 0 is the reset jump (rjmp) the upload moves to word 0x17E.
    EXPECT_EQ(FlashImage[1] & 0xF0, 0xC0);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleHexTest, testing::Values("blink", "pwm", "echo"));

}  // namespace
