#include "testbench/core/upload.h"

#include "isp/flash_image.h"
#include "serial/serial_line.h"
#include "tests/support/hex_fixture.h"
#include "tests/upload/boot_stub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

using Strings = std::vector<std::string>;
using Ints = std::vector<int>;

class UploadCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        stub.Attach(port);
        ASSERT_EQ(OpenCom("COM1:38400,N,8,1"), 1);
        SetTimeouts(300);  // as the window's port opening leaves it: reads wait 301 ms
        port.Take();
        std::fill(std::begin(FlashImage), std::end(FlashImage), 0);
        HighestAddress = 0;
    }

    // A program that starts with an RJMP (the only first word an upload
    // takes), one data byte at the given address (2 or more), the end record.
    std::string ProgramEndingAt(int highest)
    {
        return dir.Write("p.hex", Record(0, 0, {0x09, 0xC0}) + "\n" + Record(highest, 0, {0xAA}) +
                                      "\n:00000001FF\n");
    }

    FakePort port;
    BootStub stub;
    UploadRecorder ui{&port};
    LinesBox box;
    TempDir dir;
};

std::string Hex(int v) { return ByteToHex(v); }

// The trace with the message boxes' marks taken out.
std::string WithoutMessages(std::string trace)
{
    for (auto at = trace.find(" <"); at != std::string::npos; at = trace.find(" <"))
        trace.erase(at, trace.find('>', at) + 1 - at);
    return trace;
}

std::uint16_t Word(int w) { return static_cast<std::uint16_t>(FlashImage[2 * w] + 256 * FlashImage[2 * w + 1]); }

// Every class of first word: the RJMP's target (around the 512-word flash
// as the chip wraps), and the slot's RJMP from word 0x17E to that target,
// or a refusal that leaves the image as it was.
TEST_F(UploadCore, RelocateResetJumpReEncodesTheJumpOrRefusesIt)
{
    struct Case {
        const char* name;
        std::uint16_t first;
        int target;          // -1: no RJMP
        std::uint16_t slot;  // 0: refused
    };
    const Case cases[] = {
        {"forward, rjmp to word 0x00A", 0xC009, 0x00A, 0xCE8B},
        {"forward, rjmp .+0 to word 1", 0xC000, 0x001, 0xCE82},
        {"forward, to the program's last word 0x17D", 0xC17C, 0x17D, 0xCFFE},
        {"forward, to the slot 0x17E", 0xC17D, 0x17E, 0},
        {"forward, to 0x17F (once an RCALL 0xD000)", 0xC17E, 0x17F, 0},
        {"forward, into the bootloader at 0x180", 0xC17F, 0x180, 0},
        {"forward, the largest offset wraps to word 0", 0xC7FF, 0x000, 0},
        {"forward, wraps past the flash's end to word 2", 0xC201, 0x002, 0xCE83},
        {"backward, rjmp .-2 to itself (once an RCALL 0xDE81)", 0xCFFF, 0x000, 0},
        {"backward, wraps to the last word 0x1FF", 0xCFFE, 0x1FF, 0},
        {"backward, wraps into the program at word 2", 0xCE01, 0x002, 0xCE83},
        {"backward, the most negative offset wraps to word 1", 0xC800, 0x001, 0xCE82},
        {"no rjmp: erased word", 0xFFFF, -1, 0},
        {"no rjmp: nop", 0x0000, -1, 0},
        {"no rjmp: rcall", 0xD009, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < kFlashImageSize; ++i) FlashImage[i] = static_cast<std::uint8_t>(i * 3);
        FlashImage[0] = c.first & 0xFF;
        FlashImage[1] = c.first >> 8;
        const std::vector<std::uint8_t> before(FlashImage, FlashImage + kFlashImageSize);
        EXPECT_EQ(ResetJumpTarget(c.first), c.target);
        EXPECT_EQ(ResetWordIsJump(), c.slot != 0);

        const bool moved = RelocateResetJump();

        ASSERT_EQ(moved, c.slot != 0);
        std::vector<std::uint8_t> expected = before;
        if (moved) {
            expected[0] = 0x7F;
            expected[1] = 0xC1;
            expected[0x2FC] = c.slot & 0xFF;
            expected[0x2FD] = c.slot >> 8;
            // An RJMP at 0x17E reaching the same word, without wrapping.
            EXPECT_EQ(0x17E + 1 + (static_cast<int>(c.slot & 0xFFF) - 0x1000), c.target);
            EXPECT_EQ(ResetSlot(), c.slot);
        } else {
            const std::string message = ResetWordMessage();
            char word[8];
            std::snprintf(word, sizeof word, "0x%04X", c.first);
            EXPECT_NE(message.find(word), std::string::npos) << message;
            EXPECT_NE(message.find("Es wurde nichts zum Chip gesendet."), std::string::npos) << message;
            EXPECT_NE(ResetWordMessage(false).find("Nothing was sent to the chip."), std::string::npos);
        }
        EXPECT_EQ(std::vector<std::uint8_t>(FlashImage, FlashImage + kFlashImageSize), expected);
    }
}

// A program whose first jump cannot be moved is refused before the
// bootloader is entered: not a byte on the wire.
TEST_F(UploadCore, UnmovableFirstJumpIsRefusedBeforeAnythingIsSent)
{
    for (const int first : {0xCFFF, 0xC17E, 0xFFFF}) {
        SCOPED_TRACE(first);
        stub.frames.clear();
        ui = UploadRecorder(&port);
        const std::string file =
            dir.Write("p.hex", Record(0, 0, {first & 0xFF, first >> 8, 0x00, 0x00}) + "\n:00000001FF\n");
        const UploadResult result = UploadSequence(ui, &box, file);
        const std::string trace = port.Take();
        EXPECT_TRUE(result.refused);
        EXPECT_TRUE(stub.frames.empty());
        EXPECT_EQ(WithoutMessages(trace), "R0 D0 T0 R1 D0");  // not a byte sent
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0], ResetWordMessage());
        EXPECT_EQ(Word(0), first);  // not relocated
        EXPECT_EQ(ui.statuses, (Strings{" ", "  Fehler"}));
    }
}

TEST_F(UploadCore, PageCountRuleDecidesTheFramesSent)
{
    struct Case {
        int highest;
        int last;
        bool tooLong;
    };
    const Case cases[] = {
        {0x000, 0, false}, {0x002, 1, false}, {0x01F, 1, false}, {0x020, 1, false},
        {0x2DF, 23, false}, {0x2E0, 23, false},
        // Ending in page 23: every byte is sent, nothing is said.
        {0x2E1, 23, false}, {0x2FB, 23, false}, {0x2FF, 23, false},
        // Beyond page 23 (the upload refuses these before the plan matters).
        {0x300, 23, true}, {0x3FF, 23, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("highest " + Hex(c.highest >> 8) + Hex(c.highest));
        const PagePlan plan = PlanPages(static_cast<std::uint16_t>(c.highest));
        EXPECT_EQ(plan.last, c.last);
        EXPECT_EQ(plan.tooLong, c.tooLong);
        // No program both starts with an RJMP and ends below 2; from the slot on it is refused.
        if (c.highest < 2 || c.highest >= boot::kSlotByte) continue;

        stub.frames.clear();
        ui = UploadRecorder(&port);
        UploadSequence(ui, &box, ProgramEndingAt(c.highest));
        const std::string trace = port.Take();

        ASSERT_EQ(HighestAddress, c.highest);
        Ints pages;
        Ints positions;
        for (int p = 0; p <= c.last; ++p) {
            pages.push_back(p);
            positions.push_back(p + 1);
        }
        pages.push_back(23);  // the slot page, always last
        positions.push_back(0);
        EXPECT_EQ(stub.Pages(), pages);
        EXPECT_EQ(ui.max, c.last + 1);
        EXPECT_EQ(ui.positions, positions);
        EXPECT_EQ(ui.statuses, (Strings{" ", "   ok"}));
        // The message comes after the greeting and before the first frame.
        EXPECT_EQ(ui.messages, c.tooLong ? Strings{"Programm zu lang"} : Strings{});
        EXPECT_NE(trace.find(c.tooLong ? "r69 <Programm zu lang> WC9" : "r69 WC9"), std::string::npos);
        for (const auto& frame : stub.frames) {
            const int a = frame[1] * 256 + frame[2];
            EXPECT_TRUE(std::equal(frame.begin() + 3, frame.end(), FlashImage + a));
        }
    }
}

TEST_F(UploadCore, ProgramReachingTheBootloadersPartIsRefusedBeforeAnythingIsSent)
{
    for (const int highest : {0x2FC, 0x2FD, 0x300, 0x3FF}) {
        SCOPED_TRACE("highest " + Hex(highest >> 8) + Hex(highest));
        stub.frames.clear();
        ui = UploadRecorder(&port);
        const UploadResult result = UploadSequence(ui, &box, ProgramEndingAt(highest));
        const std::string trace = port.Take();
        EXPECT_TRUE(result.refused);
        EXPECT_TRUE(stub.frames.empty());
        EXPECT_EQ(trace.find('W'), std::string::npos) << trace;   // not a byte sent
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0], UploadRefusedText(static_cast<std::uint16_t>(highest)));
        EXPECT_NE(ui.messages[0].find("nichts zum Chip gesendet"), std::string::npos);
        EXPECT_EQ(ui.statuses, (Strings{" ", "  Fehler"}));
    }
}

TEST_F(UploadCore, SlotFrameCarriesBytes2E0To2FF)
{
    for (int i = 0; i < 32; ++i) FlashImage[0x2E0 + i] = static_cast<std::uint8_t>(0xA0 + i);
    BootWritePage(23);
    ASSERT_EQ(stub.frames.size(), 1u);
    std::vector<std::uint8_t> expected{0xC9, 0x02, 0xE0};
    for (int i = 0; i < 32; ++i) expected.push_back(static_cast<std::uint8_t>(0xA0 + i));
    EXPECT_EQ(stub.frames[0], expected);
}

TEST_F(UploadCore, FramePacing)
{
    for (int i = 0; i < 32; ++i) FlashImage[i] = static_cast<std::uint8_t>(0x40 + i);
    BootWritePage(0);

    std::string expected = "WC9 +10 W00 +10 W00 +20";
    for (int w = 0; w < 16; ++w) {
        const std::string lo = Hex(0x40 + 2 * w), hi = Hex(0x41 + 2 * w);
        expected += " W" + lo + " +5 W" + hi + " +5 r" + lo + " r" + hi;
        expected += w < 15 ? " +10" : " +30";  // the last word's 10 ms and the frame's 20 ms
    }
    expected += " r6F";
    EXPECT_EQ(port.Take(), expected);
    EXPECT_DOUBLE_EQ(port.clock.NowMs(), 380);
}

TEST_F(UploadCore, ExampleProgramRunsThroughWithExactEntryAndEnd)
{
    const double t0 = port.clock.NowMs();
    UploadSequence(ui, &box, std::string(KORVA_EXAMPLES_DIR) + "/blink/blink.hex");
    const std::string trace = port.Take();

    const std::string head =
        "R0 D0 T0 P R0 +400 T1 +10 R1 D1 +100 T0 r69 WC9 +10 W00 +10 W00 +20 W7F +5 WC1 ";
    const std::string tail = " r6F +20 WCB +600 D0";
    EXPECT_EQ(trace.substr(0, head.size()), head);
    ASSERT_GE(trace.size(), tail.size());
    EXPECT_EQ(trace.substr(trace.size() - tail.size()), tail);
    // Entry 510 ms, five frames of 380 ms plus 20 ms each, run command 600 ms.
    EXPECT_DOUBLE_EQ(port.clock.NowMs() - t0, 3110);

    EXPECT_EQ(stub.Pages(), (Ints{0, 1, 2, 3, 23}));
    EXPECT_EQ(stub.runCommands, 1);
    EXPECT_EQ(Word(0), 0xC17F);
    EXPECT_EQ(ResetSlot(), 0xCE8B);
    EXPECT_EQ(ui.statuses, (Strings{" ", "   ok"}));
    EXPECT_EQ(ui.positions.back(), 0);
    EXPECT_EQ(ui.processed, 1);
    ASSERT_GE(box.lines.size(), 2u);
    EXPECT_EQ(box.lines[0], "");
    EXPECT_EQ(box.lines[1].substr(0, 11), "0000  09 C0");
    EXPECT_TRUE(port.log->rts);
    EXPECT_FALSE(port.log->dtr);
    EXPECT_FALSE(port.log->brk);
}

TEST_F(UploadCore, NoBoardFailsAfterOneReadTimeOutWithoutSending)
{
    stub.greets = false;
    UploadSequence(ui, &box, ProgramEndingAt(0x40));

    EXPECT_EQ(port.Take(), "R0 D0 T0 P R0 +400 T1 +10 R1 D1 +100 T0 +301 r- D0");
    EXPECT_EQ(ui.statuses, (Strings{" ", "  Fehler"}));
    EXPECT_EQ(ui.max, -1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Word(0), 0xC17F);  // relocated before the entry
    EXPECT_TRUE(port.log->rts);
    EXPECT_FALSE(port.log->dtr);
    EXPECT_FALSE(port.log->brk);
}

// A file that is not loaded: nothing is sent, the old image is not
// relocated, and the board ends powered as after an upload.
TEST_F(UploadCore, NoFileLoadedSendsNothing)
{
    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: the dialog was cancelled
        const char* fileName;
        Strings statuses;
        const char* message;  // part of the message box text, null for none
    };
    const Case cases[] = {
        {"cancelled dialog", std::nullopt, "", {" "}, nullptr},
        {"missing file", std::nullopt, "missing.hex", {" ", "  Fehler"}, "missing.hex\" kann nicht"},
        {"refused record", ":02000000ZZC0FF\n:00000001FF\n", "bad.hex", {" ", "  Fehler"},
         "bad.hex\" ist keine gültige HEX-Datei (Zeile 1)"},
        {"no end record", ":0200000009C035\n", "open.hex", {" ", "  Fehler"}, "open.hex"},
        {"no data byte", ":04000005000000CD2A\n:00000001FF\n", "empty.hex", {" ", "  Fehler"},
         "empty.hex\" enth\u00e4lt keine Daten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeedState(box);
        const ReaderState before = Snapshot(box);
        ui = UploadRecorder(&port);

        std::optional<std::string> file;
        if (c.content) file = dir.Write(c.fileName, *c.content);
        else if (*c.fileName) file = (dir.path() / c.fileName).string();
        UploadSequence(ui, &box, file);

        EXPECT_EQ(WithoutMessages(port.Take()), "R0 D0 T0 R1 D0");
        EXPECT_EQ(ui.statuses, c.statuses);
        if (c.message) {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_NE(ui.messages[0].find(c.message), std::string::npos) << ui.messages[0];
        } else {
            EXPECT_TRUE(ui.messages.empty());
        }
        const ReaderState after = Snapshot(box);
        EXPECT_EQ(after.image, before.image);
        EXPECT_EQ(after.highest, before.highest);
        EXPECT_TRUE(port.log->rts);
        EXPECT_FALSE(port.log->dtr);
        EXPECT_FALSE(port.log->brk);
    }
}

TEST_F(UploadCore, PortFailingDuringTheFramesIsAFault)
{
    stub.failAfterWrites = 50;
    UploadSequence(ui, &box, ProgramEndingAt(0x40));
    EXPECT_EQ(stub.writes, 50);
    EXPECT_EQ(ui.statuses, (Strings{" ", "  Fehler"}));
    EXPECT_EQ(ui.positions.back(), 0);
}

TEST_F(UploadCore, WindowStepsComeBetweenLinesOffAndTheStatus)
{
    std::string order;
    UploadHooks hooks;
    hooks.untickLineBoxes = [&] { order += "untick after '" + port.log->trace + "'"; };
    hooks.chooseFile = [&]() -> std::optional<std::string> {
        order += ", choose after status '" + ui.statuses.back() + "'";
        return std::nullopt;
    };
    UploadSequence(ui, &box, hooks);
    EXPECT_EQ(order, "untick after 'R0 D0 T0', choose after status ' '");
}

// Every answer of a frame is checked; the first wrong or missing one ends
// the upload at once: no further frame, no run command, "  Fehler".
TEST_F(UploadCore, AWrongOrMissingAnswerEndsTheUploadAtOnce)
{
    const struct {
        const char* name;
        std::function<void(BootStub&)> setup;
        int frames;       // frames sent, the failing one included
        int page;         // the failing page
        int byte;         // the data byte whose echo failed, -1: the status
        int got;
        double ms;        // the whole run: entry 510 ms, a frame 380 ms and 20 ms after it;
                          // a missing answer waits one read time-out (301 ms)
    } rows[] = {
        {"a wrong echo", [](BootStub& b) { b.wrongEcho = 5; }, 2, 1, 5, 0xAA ^ 0xFF, 1000},
        {"silent from the second frame", [](BootStub& b) { b.silentAfterFrames = 1; }, 2, 1, 0, -1, 1261},
        {"silent from the start", [](BootStub& b) { b.answers = false; }, 1, 0, 0, -1, 861},
        {"page status 'e'", [](BootStub& b) { b.status = 'e'; }, 1, 0, -1, 'e', 890},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        stub = BootStub();
        row.setup(stub);
        stub.Attach(port);
        ASSERT_EQ(OpenCom("COM1:38400,N,8,1"), 1);
        SetTimeouts(300);
        ui = UploadRecorder(&port);
        std::vector<int> data(64, 0xAA);  // pages 0 and 1, then 23
        data[1] = 0xC0;                   // word 0 an RJMP
        const std::string file = dir.Write("p.hex", Record(0, 0, data) + "\n:00000001FF\n");
        const double t0 = port.clock.NowMs();

        const UploadResult result = UploadSequence(ui, &box, file);

        EXPECT_EQ(static_cast<int>(stub.frames.size()), row.frames);
        EXPECT_EQ(stub.runCommands, 0);
        EXPECT_EQ(result.failedPage, row.page);
        EXPECT_FALSE(result.answer.ok);
        EXPECT_EQ(result.answer.byte, row.byte);
        EXPECT_EQ(result.answer.got, row.got);
        EXPECT_EQ(ui.statuses, (Strings{" ", "  Fehler"}));
        EXPECT_EQ(ui.positions.back(), 0);
        EXPECT_NEAR(port.clock.NowMs() - t0, row.ms, 1e-6);
        EXPECT_FALSE(port.log->dtr);
        EXPECT_TRUE(port.log->rts);
        port.Take();
    }
}

}  // namespace
