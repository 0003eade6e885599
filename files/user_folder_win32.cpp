/*
 * Finds the tools' folders on Windows and reports failures as text. UserFile takes its base from
 * an environment variable, has MakeFolders create what is missing and appends the name.
 * ExamplesCopyFolder asks the shell for the documents folder and creates nothing. Paths stay wide
 * for the system calls and become UTF-8 on return.
 */
#include "files/user_folder.h"

#include "files/win32_text.h"

#include <cstdlib>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace {

// Can share the system's value because MakeFolders settles every ERROR_ALREADY_EXISTS itself: a
// caller sees this code only when no plain folder is there.
constexpr DWORD kNotAFolder = ERROR_ALREADY_EXISTS;

// Makes folder and every missing folder above it: 0 when it is a folder
// now (not a link to one), kNotAFolder when something else is there, else
// the system's error code.
DWORD MakeFolders(const std::wstring& folder)
{
    DWORD code = CreateDirectoryW(folder.c_str(), nullptr) ? 0 : GetLastError();
    const auto cut = folder.find_last_of(L"\\/");
    // Climbs only when a parent is missing. For "C:\a\b" cut is 4 and "C:\a" is made first; for
    // "C:\a" cut is 2, so the bare drive is never tried.
    if (code == ERROR_PATH_NOT_FOUND && cut != std::wstring::npos && cut > 2) {
        if (const DWORD above = MakeFolders(folder.substr(0, cut))) return above;
        // The second try, now that the folders above exist.
        code = CreateDirectoryW(folder.c_str(), nullptr) ? 0 : GetLastError();
    }
    if (code != ERROR_ALREADY_EXISTS) return code;
    // An existing name may be a file or a link, so its attributes decide.
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    const bool folderThere = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                             !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    return folderThere ? 0 : kNotAFolder;
}

}  // namespace

std::string UserFile(UserFolderKind kind, const std::string& name, std::string& error)
{
    const wchar_t* variable = kind == UserFolderKind::Config ? L"APPDATA" : L"LOCALAPPDATA";
    const wchar_t* base = _wgetenv(variable);
    // Only a full path ("C:\Users\...", "\\server\..."): a relative one
    // would follow the working directory.
    if (!base || !((base[0] && base[1] == L':' && (base[2] == L'\\' || base[2] == L'/')) ||
                   (base[0] == L'\\' && base[1] == L'\\'))) {
        error = Utf8FromWide(variable) + " is not set to a full path";
        return "";
    }
    std::wstring folder = base;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    folder += L"korvano";
    if (const DWORD code = MakeFolders(folder)) {
        error = Utf8FromWide(folder) + ": " + (code == kNotAFolder ? std::string("not a folder") : SystemErrorText(code));
        return "";
    }
    return Utf8FromWide(folder) + "\\" + name;
}

std::string ExamplesCopyFolder(std::string& error)
{
    PWSTR documents = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents);
    if (FAILED(result) || !documents) {
        if (documents) CoTaskMemFree(documents);
        error = "the documents folder is unknown: " + SystemErrorText(static_cast<unsigned long>(result));
        return "";
    }
    // Copied before the shell's buffer is freed, which is the caller's duty.
    std::wstring folder = documents;
    CoTaskMemFree(documents);
    if (folder.empty()) {
        error = "the documents folder is unknown";
        return "";
    }
    if (folder.back() != L'\\') folder += L'\\';
    return Utf8FromWide(folder + L"korvano-Beispiele");
}
