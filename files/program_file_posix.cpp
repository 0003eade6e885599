/*
 * Asks the kernel's link to the running executable; "" on failure.
 */
#include "files/file_layer.h"

#include <filesystem>

std::string ProgramFile()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}
