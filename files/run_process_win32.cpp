// Running a program on Windows: CreateProcessW with a command line quoted
// as the C run time splits it, one pipe for its output, no console window.
#include "files/run_process.h"

#include "files/win32_text.h"

#include <windows.h>

#include <algorithm>

namespace {

bool IsFile(const std::wstring& path)
{
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string FindOnPath(const std::string& name)
{
    std::wstring file = WideFromUtf8(name);
    // The size test comes first, so that the pointer to the last four characters stays inside the
    // text. The comparison ignores case: "tool" becomes "tool.exe", "TOOL.EXE" stays.
    if (file.size() < 4 || _wcsicmp(file.c_str() + file.size() - 4, L".exe") != 0) file += L".exe";
    if (name.find_first_of("\\/:") != std::string::npos) return IsFile(file) ? Utf8FromWide(file) : std::string();
    const DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (n == 0) return {};
    std::wstring path(n, L'\0');
    // The first call counts the closing NUL, the second does not: a PATH of 20 characters gives n
    // = 21 and is cut back to 20 here.
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), n));
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring folder = path.substr(start, end - start);
        // PATH entries may be written in quotes, which are not part of the folder's name.
        folder.erase(std::remove(folder.begin(), folder.end(), L'"'), folder.end());
        if (!folder.empty()) {
            const std::wstring candidate = folder + (folder.back() == L'\\' ? L"" : L"\\") + file;
            if (IsFile(candidate)) return Utf8FromWide(candidate);
        }
        start = end + 1;
    }
    return {};
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                         std::size_t maxOutput)
{
    ProcessResult result;
    std::string line;
    // A quoted argument is never empty (an empty one becomes two quotes), so line is empty only
    // before the first and the blanks fall between arguments.
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + QuoteWindowsArgument(a);
    std::wstring wideLine = WideFromUtf8(line);

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        result.error = SystemErrorText(GetLastError());
        return result;
    }
    // Both ends were created inheritable; the child is to get only the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = input;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    PROCESS_INFORMATION pi{};
    const std::wstring wideProgram = WideFromUtf8(program);
    const std::wstring wideFolder = WideFromUtf8(folder);
    // The program is named apart from the command line, so Windows neither searches for it nor
    // guesses where its name ends. The line is passed through data() because CreateProcessW may
    // write into it.
    const BOOL ok = CreateProcessW(wideProgram.c_str(), wideLine.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr,
                                   folder.empty() ? nullptr : wideFolder.c_str(), &si, &pi);
    // Taken at once, since the CloseHandle calls below may change the last error.
    const DWORD startError = GetLastError();
    // With the parent's copy closed, ReadFile fails once the last writer is gone, which ends the
    // loop below; left open, it would wait forever.
    CloseHandle(writeEnd);
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (!ok) {
        CloseHandle(readEnd);
        result.error = SystemErrorText(startError);
        return result;
    }
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        // Beyond maxOutput room is 0: the pipe is still emptied, but nothing more is kept.
        const std::size_t room = maxOutput > result.output.size() ? maxOutput - result.output.size() : 0;
        result.output.append(buffer, std::min<std::size_t>(room, n));
    }
    CloseHandle(readEnd);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    result.started = true;
    // Codes above the int range come out negative: 0xC0000005 becomes -1073741819.
    result.exitCode = static_cast<int>(code);
    return result;
}
