/*
 * Builds three POSIX calls on the Windows run time, keeping their convention of 0 or a pointer for
 * success and -1 or null for failure.
 */
#include "files/posix_bridge_win32.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include <direct.h>
#include <windows.h>

extern "C" int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

// For _putenv_s an empty value means removing the variable.
extern "C" int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

extern "C" char* mkdtemp(char* pattern)
{
    const std::size_t n = std::strlen(pattern);
    if (n < 6 || std::strcmp(pattern + n - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    static std::mt19937 random{std::random_device{}() ^ GetCurrentProcessId()};
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // sizeof counts the closing NUL, so 1 is taken off to leave 36 characters.
        for (std::size_t i = n - 6; i < n; ++i) pattern[i] = kChars[random() % (sizeof kChars - 1)];
        if (_mkdir(pattern) == 0) return pattern;
        // Only a name already taken is worth another try.
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}
