// The user's own folder of the tools, "korvano", one per kind, where the
// system keeps such files: settings kept between runs (Config) and what the
// tools keep of their own (State: the shared virtual chip).
//   Linux:   $XDG_CONFIG_HOME/korvano, else ~/.config/korvano;
//            $XDG_STATE_HOME/korvano, else ~/.local/state/korvano
//            (a relative XDG value is ignored, as the XDG rules ask)
//   Windows: %APPDATA%\korvano; %LOCALAPPDATA%\korvano (this machine only)
// One implementation per platform.
#pragma once

#include <string>

enum class UserFolderKind { Config, State };

// The path of the file name in that folder (UTF-8), the folder made when
// missing. "" with error set ("neither XDG_STATE_HOME nor HOME is set", or
// the folder and the system's words) when there is none.
std::string UserFile(UserFolderKind kind, const std::string& name, std::string& error);

// Where "Beispiele kopieren..." puts the learner's own copy of the examples
// (not made here): ~/korvano-Beispiele; on Windows korvano-Beispiele in the
// user's documents folder. "" with error set when there is none.
std::string ExamplesCopyFolder(std::string& error);
