/*
 * Checks where the game looks for its data, log, preferences and pictures, given the environment
 * variables, the account's entry and a user-dirs.dirs file. The fixture builds a temporary folder,
 * points HOME into it and unsets the XDG variables, so the machine's own settings cannot leak in.
 * Tests change variables only through the fixture's guard, because the environment belongs to the
 * whole process and a leftover would reach later tests.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/Paths.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// Sets variables for one test and puts the old values back afterwards.
class EnvGuard {
public:
    // Undone newest first, since a name set twice has two entries and the oldest holds the value
    // from before the test. HOME set by SetUp and again by a test must end on SetUp's saved value.
    ~EnvGuard() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    // No value unsets the variable, while an empty string leaves it set but empty. The tests need
    // both. The old value is copied into a string before setenv can invalidate getenv's pointer.
    void set(const std::string& name, const std::optional<std::string>& value) {
        const char* old = getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class ServicesPaths : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the buffer must be writable and afterwards holds
        // the real name.
        std::string pattern = (fs::temp_directory_path() / "ziyou-paths-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Canonical, so comparisons do not trip over a symlinked temp folder.
        base = fs::canonical(pattern);
        home = base / "home";
        fs::create_directories(home);
        env.set("HOME", home.string());
        env.set("XDG_DATA_HOME", std::nullopt);
        env.set("XDG_CONFIG_HOME", std::nullopt);
        env.set("XDG_PICTURES_DIR", std::nullopt);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    // Replaces any earlier file. The temporary stream closes at the end of the statement, so the
    // content is written out before the caller asks for a folder.
    void writeUserDirs(const fs::path& configDir, const std::string& content) {
        fs::create_directories(configDir);
        std::ofstream(configDir / "user-dirs.dirs") << content;
    }

    EnvGuard env;
    fs::path base, home;
};

TEST_F(ServicesPaths, DataFolderFollowsXdgDataHomeOnlyWhenAbsolute) {
    struct Case {
        std::optional<std::string> xdgDataHome;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {"/srv/data", "/srv/data/ziyou"},
        {std::nullopt, home / ".local/share/ziyou"},
        {"", home / ".local/share/ziyou"},
        {"relative/data", home / ".local/share/ziyou"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.xdgDataHome.value_or("<unset>"));
        env.set("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(userDataDir(), c.expected);
        EXPECT_EQ(defaultPrefsFile(), c.expected / "prefs.sqlite3");
        EXPECT_EQ(defaultLogFile(), c.expected / "ziyou.log");
    }
}

TEST_F(ServicesPaths, WithoutAUsableHomeVariableTheAccountsHomeFolderIsUsed) {
    passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    // Copied at once, because getpwuid returns static storage that a later lookup may overwrite.
    const fs::path expected = fs::path(account->pw_dir) / ".local/share/ziyou";
    for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>(""),
                                             std::optional<std::string>("not/absolute")}) {
        SCOPED_TRACE(value.value_or("<unset>"));
        env.set("HOME", value);
        EXPECT_EQ(userDataDir(), expected);
    }
}

TEST_F(ServicesPaths, PicturesFolderFollowsTheXdgUserDirs) {
    const fs::path dataDir = home / ".local/share/ziyou";
    const fs::path fallback = home / "Pictures";  // what the desktop's defaults name
    struct Case {
        std::string name;
        std::string content;
        fs::path expected;
    };
    // Two outcomes are easily confused: a line that cannot be used gives the fallback,
    // home/Pictures, while a valid line naming the home folder itself gives the data folder.
    const std::vector<Case> cases = {
        {"home relative", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home / "Bilder"},
        {"absolute", "XDG_PICTURES_DIR=\"" + (base / "elsewhere").string() + "\"\n", base / "elsewhere"},
        {"chinese name among others",
         "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR=\"$HOME/圖片\"\n",
         home / "圖片"},
        {"escaped quotes", "XDG_PICTURES_DIR=\"$HOME/My \\\"Best\\\" Shots\"\n", home / "My \"Best\" Shots"},
        {"last assignment wins", "XDG_PICTURES_DIR=\"$HOME/first\"\nXDG_PICTURES_DIR=\"$HOME/圖片\"\n", home / "圖片"},
        {"a folder not made yet is still the one", "XDG_PICTURES_DIR=\"$HOME/missing\"\n", home / "missing"},
        {"disabled by pointing home", "XDG_PICTURES_DIR=\"$HOME/\"\n", dataDir},
        {"commented out", "# XDG_PICTURES_DIR=\"$HOME/Other\"\n", fallback},
        {"relative value", "XDG_PICTURES_DIR=\"Other\"\n", fallback},
        {"unquoted value", "XDG_PICTURES_DIR=$HOME/Other\n", fallback},
        {"unterminated quote", "XDG_PICTURES_DIR=\"$HOME/Other\n", fallback},
        {"other variable only", "XDG_MUSIC_DIR=\"$HOME/Other\"\n", fallback},
        {"empty file", "", fallback},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round rewrites the same file, so the answer has to come from a fresh read; one
        // remembered from the first case would fail the second.
        writeUserDirs(home / ".config", c.content);
        EXPECT_EQ(userPicturesDir(), c.expected);
    }
}

TEST_F(ServicesPaths, PicturesSettingIsReadFromXdgConfigHomeAndTheEnvironmentOverridesIt) {
    // This file names a different folder, so reading it despite XDG_CONFIG_HOME would show as
    // home/Pictures.
    writeUserDirs(home / ".config", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
    writeUserDirs(base / "config", "XDG_PICTURES_DIR=\"$HOME/Other\"\n");
    env.set("XDG_CONFIG_HOME", (base / "config").string());
    EXPECT_EQ(userPicturesDir(), home / "Other");
    env.set("XDG_PICTURES_DIR", (base / "shots").string());
    EXPECT_EQ(userPicturesDir(), base / "shots");
    env.set("XDG_PICTURES_DIR", "relative/shots");
    EXPECT_EQ(userPicturesDir(), home / "Other") << "a relative value is ignored";
}

TEST_F(ServicesPaths, NothingIsCreated) {
    env.set("XDG_DATA_HOME", (base / "data").string());
    env.set("XDG_CONFIG_HOME", (base / "config").string());
    userDataDir();
    userPicturesDir();
    defaultPrefsFile();
    defaultLogFile();
    std::vector<fs::path> entries;
    for (auto& e : fs::recursive_directory_iterator(base)) entries.push_back(e.path());
    // Only the home folder made by SetUp may exist; data and config were named above but must not
    // appear.
    EXPECT_EQ(entries, std::vector<fs::path>{home});
}

}  // namespace
}  // namespace zy
