// The one message table: every message the code gives through it has its
// German text, and an English run says no German word of it. The first is
// read from the sources (every Msg, MsgFill, MsgIn, MsgFillIn, MsgBoth and
// GermanMsg with a written message), the second from runs of both command
// lines through their messages on the virtual board.
#include "frame/cli_messages.h"
#include "isp/isp_read.h"
#include "ispprog/cli/korvaisp_cli.h"
#include "serial/usb_latency.h"
#include "testbench/cli/korvatest_cli.h"
#include "tests/cli/cli_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

// The text of a C++ string literal's body from at (after the quote) to its
// closing quote; at ends after it.
std::string LiteralBody(const std::string& src, std::size_t& at)
{
    std::string out;
    const auto utf8 = [&out](unsigned c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    while (at < src.size() && src[at] != '"') {
        char c = src[at++];
        if (c != '\\') {
            out += c;
            continue;
        }
        c = src[at++];
        switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'u': utf8(static_cast<unsigned>(std::stoul(src.substr(at, 4), nullptr, 16))); at += 4; break;
        case 'x': {
            std::size_t n = 0;
            while (n < 2 && std::isxdigit(static_cast<unsigned char>(src[at + n]))) ++n;
            out += static_cast<char>(std::stoul(src.substr(at, n), nullptr, 16));
            at += n;
            break;
        }
        default: out += c; break;
        }
    }
    ++at;
    return out;
}

// The written messages in argument `arg` of each call of `name` in src:
// adjacent literals joined, each literal group of the argument (both sides
// of a ?: too).
std::vector<std::string> MessagesOf(const std::string& src, const std::string& name, int arg)
{
    std::vector<std::string> found;
    for (std::size_t at = src.find(name + "("); at != std::string::npos; at = src.find(name + "(", at + 1)) {
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(src[at - 1])) || src[at - 1] == '_')) continue;
        std::size_t i = at + name.size() + 1;
        int depth = 1, braces = 0, index = 0;
        std::string group;
        bool inGroup = false;
        const auto endGroup = [&] {
            if (inGroup && index == arg) found.push_back(group);
            group.clear();
            inGroup = false;
        };
        while (i < src.size() && depth > 0) {
            const char c = src[i];
            if (c == '"') {
                ++i;
                group += LiteralBody(src, i);
                inGroup = true;
                continue;
            }
            if (c == '\'') {   // a character literal
                i += src[i + 1] == '\\' ? 4 : 3;
                continue;
            }
            if (c == '/' && src[i + 1] == '/') {   // a comment to the line's end
                i = src.find('\n', i);
                continue;
            }
            if (!std::isspace(static_cast<unsigned char>(c))) endGroup();
            if (c == '(') ++depth;
            if (c == ')') --depth;
            if (c == '{') ++braces;
            if (c == '}') --braces;
            if (c == ',' && depth == 1 && braces == 0) ++index;
            ++i;
        }
    }
    return found;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool InTable(const std::string& english)
{
    for (const MessageRow& row : MessageTable())
        if (english == row.english) return row.german && *row.german;
    return false;
}

TEST(MessageTable, EveryMessageTheCodeGivesHasItsGermanText)
{
    const struct {
        const char* name;
        int arg;
    } calls[] = {{"Msg", 0}, {"GermanMsg", 0}, {"MsgFill", 0}, {"MsgBoth", 0}, {"MsgIn", 1}, {"MsgFillIn", 1}};
    int seen = 0;
    std::vector<std::string> missing;
    for (const char* folder : {"board", "files", "frame", "isp", "ispprog", "parts", "serial", "testbench"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(KORVANO_SOURCE_DIR) + "/" +
                                                                                folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            const std::string src = ReadAll(entry.path());
            for (const auto& call : calls)
                for (const std::string& message : MessagesOf(src, call.name, call.arg)) {
                    ++seen;
                    if (!InTable(message)) missing.push_back(entry.path().filename().string() + ": " + message);
                }
        }
    }
    for (const char* piece : kLatencyNotePieces)
        if (!InTable(piece)) missing.push_back(std::string("kLatencyNotePieces: ") + piece);
    for (const char* piece : kPortReasonPieces)
        if (!InTable(piece)) missing.push_back(std::string("kPortReasonPieces: ") + piece);
    EXPECT_GT(seen, 0);   // the scan found the calls at all
    for (const std::string& m : missing) ADD_FAILURE() << "no German text: \"" << m << "\"";
}

// The scan itself: joined literals, both sides of a ?:, the argument named,
// escapes as the compiler reads them.
TEST(MessageTable, TheScanReadsMessagesAsTheCompilerDoes)
{
    const std::string src = "x << Msg(\"one \" \"two\") << Msg(n == 1 ? \" page\" : \" pages\") << Msg(during);\n"
                            "MsgFillIn(german, \"G\\u00e4rten {0}\", {\"not this\"}); GermanMsg(\"a\\\"b\");\n"
                            "MsgFill(\"the default: {0}\", {kSettingsFile}); IsMsg(\"no\");";
    using V = std::vector<std::string>;
    EXPECT_EQ(MessagesOf(src, "Msg", 0), (V{"one two", " page", " pages"}));
    EXPECT_EQ(MessagesOf(src, "MsgFillIn", 1), (V{"G\u00e4rten {0}"}));
    EXPECT_EQ(MessagesOf(src, "GermanMsg", 0), (V{"a\"b"}));
    EXPECT_EQ(MessagesOf(src, "MsgFill", 0), (V{"the default: {0}"}));
}

// The words of a text, in small letters: runs of letters (bytes of UTF-8
// sequences count as letters), four or more long.
std::set<std::string> Words(const std::string& text)
{
    std::set<std::string> words;
    std::string word;
    for (char ch : text + " ") {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalpha(c) || c >= 0x80) {
            word += c >= 0x80 ? ch : static_cast<char>(std::tolower(c));
            continue;
        }
        if (word.size() >= 4) words.insert(word);
        word.clear();
    }
    return words;
}

// The table's words that only its German texts have.
std::set<std::string> GermanOnlyWords()
{
    std::set<std::string> german, english;
    for (const MessageRow& row : MessageTable()) {
        for (const std::string& w : Words(row.german)) german.insert(w);
        for (const std::string& w : Words(row.english)) english.insert(w);
    }
    std::set<std::string> only;
    for (const std::string& w : german)
        if (!english.count(w)) only.insert(w);
    return only;
}

class EnglishRuns : public CliBoard {
public:
    std::unique_ptr<VirtualBoard> other;   // another program's board on the same file
};

// Both command lines through their messages under the C locale: help,
// refused files, no port, a port another program holds, no answer, the
// slow clock, a pulled adapter, the upload's checks, results.
TEST_F(EnglishRuns, SayNoGermanWordOfTheTable)
{
    const std::set<std::string> german = GermanOnlyWords();
    ASSERT_TRUE(german.count("nichts"));   // the set is what it should be
    ASSERT_FALSE(german.count("board"));
    std::vector<std::uint8_t> program(64, 0x00);
    program[1] = 0xC0;   // RJMP .+0
    std::vector<std::uint8_t> noJump(64, 0x11);
    struct Run {
        const char* name;
        CliEntry entry;
        std::vector<std::string> args;
        std::function<void(EnglishRuns&)> setup;
    };
    const auto isp = &KorvaispCli;
    const auto bench = &KorvatestCli;
    const Run runs[] = {
        {"korvaisp --help", isp, {"--help"}, nullptr},
        {"korvatest --help", bench, {"--help"}, nullptr},
        {"no such action", isp, {"blink"}, nullptr},
        {"bad digit", isp, {"program", "bad.hex"}, nullptr},
        {"no end record", isp, {"program", "noend.hex"}, nullptr},
        {"missing file", isp, {"program", "missing.hex"}, nullptr},
        {"missing file, list", isp, {"list", "missing.hex"}, nullptr},
        {"a folder", isp, {"verify", "."}, nullptr},
        {"empty file", bench, {"upload", "empty.hex"}, nullptr},
        {"programmed", isp, {"program", "prog.hex"}, nullptr},
        {"erased", isp, {"erase"}, nullptr},
        {"fuses", isp, {"fuses", "--read"}, nullptr},
        {"no answer", isp, {"signature"}, [](EnglishRuns& f) { f.board->SetResetJumper(ResetJumper::Open); }},
        {"slow clock", isp, {"program", "prog.hex"},
         [](EnglishRuns&) { RunCli(&KorvaispCli, "korvaisp", {"fuses", "128 kHz / 8"}); }},
        {"pulled adapter", isp, {"program", "prog.hex"},
         [](EnglishRuns& f) { f.board->UnplugAt(f.board->Now() + 200 * kNsPerMs); }},
        {"no port selected", isp, {"signature"}, [](EnglishRuns& f) { f.Write("Korvano.ini", "COM0\r\n"); }},
        {"unreadable setting", isp, {"signature"},
         [](EnglishRuns&) { std::filesystem::create_directory("Korvano.ini"); }},
        {"held elsewhere", isp, {"signature"},
         [](EnglishRuns& f) {
             std::string error;
             ASSERT_TRUE(f.board->UseStateFile(f.dir + "/chip.txt", error)) << error;
             f.other = std::make_unique<VirtualBoard>(f.clock);
             ASSERT_TRUE(f.other->UseStateFile(f.dir + "/chip.txt", error)) << error;
             ASSERT_NE(f.other->Attach(error), 0) << error;
         }},
        {"no bootloader file", bench, {"install"}, nullptr},
        {"bootloader's area", bench, {"upload", "long.hex"}, nullptr},
        {"first word", bench, {"upload", "nojump.hex"}, nullptr},
        {"no greeting", bench, {"upload", "prog.hex"},
         [](EnglishRuns& f) { f.board->SetResetJumper(ResetJumper::Open); }},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        const RowScope<CliBoard> fresh(*this);
        other.reset();
        SpeakLanguage(nullptr, nullptr, nullptr, "C");
        Write("bad.hex", ":10000000ZZ\r\n");
        Write("noend.hex", IntelHexText(program).substr(0, 44));
        Write("empty.hex", ":00000001FF\r\n");
        Write("prog.hex", IntelHexText(program));
        Write("long.hex", IntelHexText(std::vector<std::uint8_t>(0x300, 0x00)));
        Write("nojump.hex", IntelHexText(noJump));
        if (run.setup) run.setup(*this);
        const CliRun result = RunCli(run.entry, "tool", run.args);
        const std::string said = result.out + result.err;
        EXPECT_FALSE(said.empty());
        // The windows' names quoted ("Fuses programmieren") stay as they are.
        std::string unquoted;
        bool quoted = false;
        for (char c : said) {
            if (c == '"' || c == '\n') quoted = c == '"' && !quoted;
            if (!quoted && c != '"') unquoted += c;
        }
        for (const std::string& word : Words(unquoted))
            EXPECT_FALSE(german.count(word)) << "\"" << word << "\" in:\n" << said;
        other.reset();
        UseTestEnvironment();
    }
}

}  // namespace
