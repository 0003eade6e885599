// The compiler on Windows: on PATH, or an AVR toolchain unpacked beside the
// tool (its folder, or its avr-gcc\bin folder), since Windows has no
// package manager that brings one.
#include "isp/c_program.h"

#include "files/file_layer.h"
#include "files/run_process.h"
#include "files/utf8_path.h"

#include <filesystem>

AvrToolchain FindAvrToolchain()
{
    AvrToolchain tools{FindOnPath("avr-gcc"), FindOnPath("avr-objcopy")};
    const std::string self = ProgramFile();
    if (tools.Found() || self.empty()) return tools;
    const std::filesystem::path folder = PathOf(self).parent_path();
    for (const std::filesystem::path& bin : {folder, folder / "avr-gcc" / "bin"}) {
        AvrToolchain beside{FindOnPath(Utf8FromPath(bin / "avr-gcc.exe")),
                            FindOnPath(Utf8FromPath(bin / "avr-objcopy.exe"))};
        if (beside.Found()) return beside;
    }
    return tools;
}

const char* NoToolchainMessage()
{
    return "avr-gcc is not installed, so C files cannot be built (unpack an AVR 8-bit toolchain for Windows "
           "into the folder avr-gcc beside this program, or put its bin folder on PATH)";
}
