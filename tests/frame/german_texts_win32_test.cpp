// Windows only: what a window tells after a failed open follows Windows'
// own codes: another program holding the port is said so, with the
// system's words; an unplugged adapter and every other code bring no box
// (the status line says it), and the Linux advice about the group dialout
// never comes, whatever errno number a code shares.
#include "frame/german_texts.h"
#include "serial/serial_line.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <windows.h>

namespace {

TEST(GermanTextsWindows, AFailedOpenIsToldByWindowsCode)
{
    setenv("KORVANO_COM3", "\\\\.\\COM11", 1);
    const struct {
        DWORD code;
        const char* contains;  // "" for no message
    } rows[] = {
        {ERROR_ACCESS_DENIED, "von einem anderen Programm belegt"},
        {ERROR_SHARING_VIOLATION, "von einem anderen Programm belegt"},
        {ERROR_FILE_NOT_FOUND, ""},
        {ERROR_DEVICE_NOT_CONNECTED, ""},
        {ERROR_INVALID_DATA, ""},      // EACCES's number
        {ERROR_INVALID_FUNCTION, ""},  // EPERM's
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        ComScope line;
        line.UseOpener([&](const std::string& device, OpenError& why) {
            why = {device + ": Zugriff verweigert (" + std::to_string(r.code) + ")", static_cast<int>(r.code)};
            return std::unique_ptr<PortBackend>();
        });
        OpenCom("COM3:38400,N,8,1");
        const QString text = PortOpenMessage(3);
        EXPECT_FALSE(text.contains("dialout")) << text.toStdString();
        if (!*r.contains) {
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
            continue;
        }
        EXPECT_TRUE(text.contains(QString::fromUtf8(r.contains))) << text.toStdString();
        EXPECT_TRUE(text.contains("COM3 (\\\\.\\COM11)")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString("(" + std::to_string(r.code) + ")"))) << text.toStdString();
    }
    setenv("KORVANO_COM3", "virtual", 1);
}

}  // namespace
