#pragma once
#include <filesystem>

namespace zy {

// Where the game keeps its files, following the XDG base directory conventions. These only compute
// paths: nothing is created and nothing throws.

// $XDG_DATA_HOME/ziyou, or ~/.local/share/ziyou when that is unset or not absolute.
std::filesystem::path userDataDir();
// The user's pictures folder as the XDG user directories define it: $XDG_PICTURES_DIR, else its line
// in $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else ~/Pictures; userDataDir() when the
// setting names the home folder itself (switched off). It may not exist yet: whoever saves a
// picture makes it. Nothing is created here.
std::filesystem::path userPicturesDir();
// The documents folder likewise ($XDG_DOCUMENTS_DIR, its line in user-dirs.dirs, else ~/Documents),
// where exported tables go; userDataDir() when the setting switches it off. It may not exist yet.
std::filesystem::path userDocumentsDir();
std::filesystem::path defaultPrefsFile();  // userDataDir()/prefs.sqlite3
std::filesystem::path defaultLogFile();    // userDataDir()/ziyou.log

}  // namespace zy
