// What one tool keeps between runs besides the port (Korvano.ini holds the
// port alone and is shared by both tools): "<tool>.ini" in the user's
// settings folder (files/user_folder.h), one "key=value" line per setting,
// UTF-8. Read only as a small regular file (never through a link, FIFO or
// device) and replaced whole, so a failed write leaves the old file.
#pragma once

#include <string>

// The value of key; "" when the file, the folder or the key is missing, or
// the file cannot be read.
std::string ReadToolSetting(const std::string& tool, const std::string& key);

// Sets key, keeping the other lines; false when the folder or the file
// cannot be written, or the value holds a line break.
bool WriteToolSetting(const std::string& tool, const std::string& key, const std::string& value);
