// Windows only: opening a file by its UTF-8 name so that only a regular
// file on a disk is used: a device name (COM1, NUL, \\.\...), a pipe, a
// folder or a reparse point (a link) is refused before or right after the
// open, and nothing blocks.
#pragma once

#include "files/file_layer.h"

#include <string>

#include <windows.h>

// The full wide path for a UTF-8 name; false (error set) for a device.
bool RegularFilePath(const std::string& path, std::wstring& full, FileError& error);

// CreateFileW on that path with the given access, sharing and disposition,
// not following a final link; INVALID_HANDLE_VALUE with error set when it
// cannot be opened or is not a regular file.
HANDLE OpenRegularFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                       FileError& error);

// Fills error with "PATH: the system's words" for code.
void SetFileError(FileError& error, const std::string& path, DWORD code);
// Fills error with "PATH: what it is" for a name that is no regular file.
void SetNotRegular(FileError& error, const std::string& path, NotRegular kind);
