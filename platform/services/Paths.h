#pragma once
#include <filesystem>

namespace zy {

// Where the game keeps its files, following the XDG base directory conventions. These only compute
// paths: nothing is created and nothing throws.

// $XDG_DATA_HOME/ziyou, or ~/.local/share/ziyou when that is unset or not absolute.
std::filesystem::path userDataDir();
// XDG_PICTURES_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config) when it names an existing
// folder other than the home folder itself; otherwise userDataDir().
std::filesystem::path userPicturesDir();
// XDG_DOCUMENTS_DIR as above, else ~/Documents when it exists, else userDataDir().
std::filesystem::path userDocumentsDir();
std::filesystem::path defaultPrefsFile();  // userDataDir()/prefs.sqlite3
std::filesystem::path defaultLogFile();    // userDataDir()/ziyou.log

}  // namespace zy
