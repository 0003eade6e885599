// The file layer: what it opens, what it refuses without waiting, and what
// a replacement leaves behind.
#include "files/file_layer.h"
#include "files/replace_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Tries the file layer's reading, appending, comparing and replacing on real files, in a temporary
// folder made anew for each test. The fixture's Write and Read use plain streams and so check the
// layer from outside, without relying on it. Refusals are judged by the exact error text or
// number, and by whether the files around the refused name stayed as they were.
class FileLayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "korva-files-XXXXXX").string();
        // mkdtemp replaces the X's in the string's own buffer and returns a pointer to it; the
        // path takes its copy before pattern goes out of scope.
        dir = mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code form does not throw when cleaning up fails. remove_all deletes a symbolic
        // link itself, not what it points to.
        fs::remove_all(dir, ec);
    }
    std::string At(const std::string& name) const { return (dir / name).string(); }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next line runs. An existing file is replaced.
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // A file that cannot be opened reads as an empty string.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

// Returns void because ASSERT_EQ needs that; a failure there leaves only this helper. The target
// matters for "link" alone.
void MakeOdd(const std::string& path, const std::string& target, const std::string& kind)
{
    if (kind == "link") fs::create_symlink(target, path);
    if (kind == "fifo") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    if (kind == "folder") fs::create_directory(path);
}

}  // namespace

TEST_F(FileLayerTest, ReadSmallFileReadsRegularFilesUpToTheLimit)
{
    Write(At("a"), "COM3\r\n");
    std::string text;
    FileError error;
    // The text is 6 bytes long and the limit counts as allowed: 6 succeeds, 5 is refused.
    ASSERT_TRUE(ReadSmallFile(At("a"), 6, text, error)) << error.text;
    EXPECT_EQ(text, "COM3\r\n");
    EXPECT_FALSE(ReadSmallFile(At("a"), 5, text, error));
    EXPECT_EQ(error.text, At("a") + ": larger than 5 bytes");
    EXPECT_FALSE(ReadSmallFile(At("missing"), 6, text, error));
    // rfind from position 0 tests for a prefix: the path must come first, the system's wording
    // after it is left open.
    EXPECT_EQ(error.text.rfind(At("missing") + ": ", 0), 0u) << error.text;
    ASSERT_TRUE(ReadFileStart(At("a"), 4, text, error)) << error.text;   // a file of any size
    EXPECT_EQ(text, "COM3");
    // A file shorter than the wanted length is no error; all 6 bytes come back.
    ASSERT_TRUE(ReadFileStart(At("a"), 100, text, error)) << error.text;
    EXPECT_EQ(text, "COM3\r\n");
}

// The error numbers are errno's (on Windows the system's own).
TEST_F(FileLayerTest, AFailedReadKeepsErrno)
{
    Write(At("a"), "COM3\r\n");
    std::string text;
    FileError error;
    EXPECT_FALSE(ReadSmallFile(At("a"), 5, text, error));
    // A refusal for size carries an errno value too, like a file that is missing.
    EXPECT_EQ(error.code, EFBIG);
    EXPECT_FALSE(ReadSmallFile(At("missing"), 6, text, error));
    EXPECT_EQ(error.code, ENOENT);
}

// Each kind of name that is not a regular file: refused at once, nothing
// opened, nothing changed.
TEST_F(FileLayerTest, LinksFifosFoldersAndDevicesAreRefusedWithoutWaiting)
{
    Write(At("target"), "secret\n");
    const struct {
        const char* kind;
        const char* why;
    } cases[] = {{"link", "a link, not a regular file"},
                 {"fifo", "a FIFO, not a regular file"},
                 {"folder", "a folder, not a regular file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string path = At(std::string("odd-") + c.kind);
        MakeOdd(path, At("target"), c.kind);
        std::string text;
        FileError error;
        EXPECT_FALSE(ReadSmallFile(path, 100, text, error));   // a FIFO would hang here
        EXPECT_EQ(error.text, path + ": " + c.why);
        // Opening for append must refuse the same names with the same words as reading.
        AppendLog log;
        EXPECT_FALSE(log.Open(path, error));
        EXPECT_EQ(error.text, path + ": " + c.why);
        EXPECT_FALSE(log.IsOpen());
    }
    // Neither reading nor appending went through the link to its target.
    EXPECT_EQ(Read(At("target")), "secret\n");
    std::string text;
    FileError error;
    // /dev/zero never ends, so reading it in search of an end would not return.
    EXPECT_FALSE(ReadSmallFile("/dev/zero", 100, text, error));
    EXPECT_EQ(error.text, "/dev/zero: a device, not a regular file");
    AppendLog log;
    EXPECT_FALSE(log.Open("/dev/null", error));
    EXPECT_EQ(error.text, "/dev/null: a device, not a regular file");
}

TEST_F(FileLayerTest, AppendLogAppendsAndCreates)
{
    Write(At("old"), "kept\n");
    FileError error;
    {
        AppendLog log;
        ASSERT_TRUE(log.Open(At("old"), error)) << error.text;
        log.Write("more\n", 5);
    }
    EXPECT_EQ(Read(At("old")), "kept\nmore\n");
    AppendLog log;
    ASSERT_TRUE(log.Open(At("new"), error)) << error.text;
    log.Write("one\n", 4);
    // This log is still open when the file is read, so its text has to be flushed first.
    log.Flush();
    EXPECT_EQ(Read(At("new")), "one\n");
    EXPECT_FALSE(log.Failed());
}

TEST_F(FileLayerTest, SameFileSeesHardLinksAndOtherNames)
{
    Write(At("a"), "x");
    // The same content as "a" in a separate file: SameFile must go by identity, not by content.
    Write(At("b"), "x");
    fs::create_hard_link(At("a"), At("hard"));
    EXPECT_TRUE(SameFile(At("a"), At("hard")));
    EXPECT_TRUE(SameFile(At("a"), (dir / "." / "a").string()));
    EXPECT_FALSE(SameFile(At("a"), At("b")));
    // A missing file counts as different, not as an error.
    EXPECT_FALSE(SameFile(At("a"), At("missing")));
}

TEST_F(FileLayerTest, ReplaceFileNeverWritesThroughAPlantedLink)
{
    Write(At("bashrc"), "alias ls=ls\n");
    fs::create_symlink(At("bashrc"), At("Korvano.ini"));
    std::string error;
    ASSERT_TRUE(ReplaceFile(At("Korvano.ini"), "COM1\r\n", FileReplace::Always, error)) << error;
    EXPECT_EQ(Read(At("bashrc")), "alias ls=ls\n");
    // The new file took the link's place under that name, so the link's target kept its text.
    EXPECT_FALSE(fs::is_symlink(At("Korvano.ini")));
    EXPECT_EQ(Read(At("Korvano.ini")), "COM1\r\n");
}

// A save killed before its rename leaves ".NAME.PID.XXXXXX"; the next save
// of NAME removes it, but not one whose writer still runs, nor other files.
TEST_F(FileLayerTest, TheNextSaveRemovesWhatAKilledSaveLeft)
{
    const pid_t child = fork();
    // _exit skips the exit handlers and stream buffers the child inherited from the test program.
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    // Until it is waited for, an ended child still holds its process number; afterwards the number
    // stands for a writer that is gone.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string dead = At(".chip.txt." + std::to_string(child) + ".a1B2c3");
    // The parent of this test is a process that still runs and is not the saver itself.
    const std::string running = At(".chip.txt." + std::to_string(getppid()) + ".zzzzzz");
    // The writer is gone here too, but the leftover belongs to another file's name.
    const std::string other = At(".other.txt." + std::to_string(child) + ".a1B2c3");
    for (const std::string& p : {dead, running, other}) Write(p, "half");
    std::string error;
    ASSERT_TRUE(ReplaceFile(At("chip.txt"), "whole\n", FileReplace::Always, error)) << error;
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(Read(At("chip.txt")), "whole\n");
}
