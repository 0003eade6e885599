// Either tool's window on a COM1 whose device refuses the user for lack of
// rights, or opens behind an FTDI adapter whose latency timer may not be
// lowered, in a folder of its own (no settings file: COM1 is opened). Each
// window's test says how its window is made and where its messages go.
#pragma once

#include "serial/serial_line.h"
#include "serial/usb_latency.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_workdir.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

template <class Form>
class NoRightsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("KORVANO_COM1", "/dev/ttyKORVANO-locked", 1);
        line.UseOpener([](const std::string& device, OpenError& why) {
            why = {device + ": Permission denied", EACCES};
            return std::unique_ptr<PortBackend>();
        });
    }
    void TearDown() override
    {
        form.reset();
        setenv("KORVANO_COM1", "virtual", 1);
    }

    // The window, its messages appended to messages.
    virtual std::unique_ptr<Form> Open() = 0;

    // Told with the device and the group that helps once the window is up,
    // and again when the port is chosen from the menu; an open port is not.
    void ExpectWhyAndWhatHelps()
    {
        form = Open();  // opens COM1 from the missing settings file
        QApplication::processEvents();  // the message comes once the window is up
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains("/dev/ttyKORVANO-locked")) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains("dialout")) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains("udev-Regel des Pakets korvano")) << messages[0].toStdString();

        form->ComClick(1);  // chosen again from the COM menu
        EXPECT_EQ(messages.size(), 2);
        line.UseOpener(nullptr);
        setenv("KORVANO_COM1", "virtual", 1);
        form->ComClick(1);  // a port that opens says nothing
        EXPECT_EQ(messages.size(), 2);
    }

    // The slow adapter is told once, in German, when the window is up;
    // choosing the port again from the menu does not repeat it.
    void ExpectTheSlowAdapterOnce()
    {
        setenv("KORVANO_COM1", "/dev/ttyUSB0", 1);
        VirtualClock clock;
        auto log = std::make_shared<RecordingLog>();
        log->adapter = AdapterKind::Ftdi;
        log->openNote = LatencyNote("ttyUSB0", 16);
        line.UseOpener([&](const std::string&, OpenError&) { return std::make_unique<RecordingPort>(log, clock); });
        form = Open();
        QApplication::processEvents();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].toStdString(),
                  "Der FTDI-Adapter ttyUSB0 liefert empfangene Bytes nur alle 16 ms (sein latency_timer darf "
                  "nicht ge\u00e4ndert werden): Uploads und das Terminal sind langsamer. Um es zu erlauben, "
                  "richten Sie die udev-Regel aus der README ein (USB adapters) und stecken Sie den Adapter neu "
                  "ein");
        form->ComClick(1);
        EXPECT_EQ(messages.size(), 1);
        form.reset();  // the port closes while the clock exists
    }

    void ExpectHexFilesFirst()
    {
        form = Open();
        EXPECT_EQ(form->OpenDialog1->nameFilters(),
                  QStringList({"HEX-Dateien (*.hex)", "C-Programme (*.c)", "Alle Dateien (*)"}));
    }

    ComScope line;
    TempWorkDir dir;
    std::unique_ptr<Form> form;
    QStringList messages;
};
