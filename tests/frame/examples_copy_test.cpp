// Copying the installed examples into the learner's folder: every file
// and folder arrives writable, what the learner already has stays, and a
// planted link is never written through.
#include "frame/examples_copy.h"

#include "files/user_folder.h"
#include "tests/support/temp_workdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Creates the missing parent folders first, then replaces the whole content of the file, so a test
// can both plant a file and edit one that was copied.
void Put(const fs::path& file, const std::string& text)
{
    // A bare name such as "file" has an empty parent path, so there is no folder to make.
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be opened reads as "", so comparing with a non-empty text also proves that
// the file exists.
std::string Get(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ExamplesCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One file at the top and two in a subfolder: the three that the counts below add up to.
        Put("installed/common.mk", "MCU = attiny13\n");
        Put("installed/blink/blink.c", "int main(void) {}\n");
        Put("installed/blink/LIESMICH.txt", "Blinkt.\n");
        // As installed under /usr/share: read-only files and folders.
        fs::permissions("installed/blink/blink.c", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    TempWorkDir work_;
};

TEST_F(ExamplesCopy, EveryFileArrivesWritableAndASecondCopyKeepsTheLearnersEdits)
{
    // Neither mine nor the folder below it exists yet, so the copy has to make both.
    const ExamplesCopyResult first = CopyExamples("installed", "mine/korvano-Beispiele");
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.copied, 3);
    EXPECT_EQ(first.kept, 0);
    EXPECT_EQ(Get("mine/korvano-Beispiele/blink/blink.c"), "int main(void) {}\n");
    // The source has no write bit at all, so a copy that took over its permissions would fail
    // here.
    EXPECT_NE(fs::status("mine/korvano-Beispiele/blink/blink.c").permissions() & fs::perms::owner_write,
              fs::perms::none);

    Put("mine/korvano-Beispiele/blink/blink.c", "// mine\n");
    fs::remove("mine/korvano-Beispiele/common.mk");
    const ExamplesCopyResult again = CopyExamples("installed", "mine/korvano-Beispiele");
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.copied, 1);   // the removed one comes back
    // The edited blink.c and the untouched LIESMICH.txt both count as kept: 1 copied + 2 kept = 3
    // files.
    EXPECT_EQ(again.kept, 2);
    EXPECT_EQ(Get("mine/korvano-Beispiele/blink/blink.c"), "// mine\n");
}

TEST_F(ExamplesCopy, APlantedLinkIsNeverWrittenThrough)
{
    Put("elsewhere/keep.txt", "kept");
    fs::create_directories("mine");
    // A relative link target is resolved from the link's own folder, so this one leads to
    // elsewhere beside mine.
    fs::create_symlink("../elsewhere", "mine/blink");              // a folder link
    fs::create_symlink("../elsewhere/keep.txt", "mine/common.mk");  // a file link
    const ExamplesCopyResult r = CopyExamples("installed", "mine");
    // Links inside the destination do not make the copy fail.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(Get("elsewhere/keep.txt"), "kept");
    EXPECT_FALSE(fs::exists("elsewhere/blink.c"));
    EXPECT_TRUE(fs::is_symlink("mine/common.mk"));

    // Now the destination itself is the link, and the whole copy is refused.
    fs::create_symlink("elsewhere", "linked");
    const ExamplesCopyResult refused = CopyExamples("installed", "linked");
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(fs::exists("elsewhere/common.mk"));
}

TEST_F(ExamplesCopy, NoInstalledFolderOrNoRoomIsAnError)
{
    const ExamplesCopyResult missing = CopyExamples("not-installed", "mine");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("not-installed"), std::string::npos) << missing.error;
    // A regular file stands where a parent folder is needed, so the destination cannot be created.
    Put("file", "x");
    const ExamplesCopyResult blocked = CopyExamples("installed", "file/korvano-Beispiele");
    EXPECT_FALSE(blocked.ok);
    EXPECT_FALSE(blocked.error.empty());
}

TEST(ExamplesCopyFolder, InTheHomeFolder)
{
    const char* home = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer from getenv; a null pointer must not
    // reach std::string.
    const std::string saved = home ? home : "";
    std::string error;
    setenv("HOME", "/home/j\u00fcrgen", 1);
    EXPECT_EQ(ExamplesCopyFolder(error), "/home/j\u00fcrgen/korvano-Beispiele");
    setenv("HOME", "relative", 1);
    EXPECT_EQ(ExamplesCopyFolder(error), "");
    EXPECT_FALSE(error.empty());
    setenv("HOME", saved.c_str(), 1);
}

}  // namespace
