#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "app/Game.h"
#include "app/Options.h"
#include "platform/backends/sqlite/SqlitePrefs.h"
#include "platform/core/Log.h"
#include "platform/services/Notices.h"
#include "tests/file_modes.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The game as a player starts it, headless, with the preference file under test.
class AppPrefs : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::string pattern = (fs::temp_directory_path() / "ziyou-app-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        options.headless = true;
        options.noAds = true;
        options.frames = 2;
        options.contentDir = ZIYOU_CONTENT_DIR;
        options.prefsFile = (dir / "prefs.sqlite3").string();
        options.logFile = (dir / "ziyou.log").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms(0755), ec);
        fs::remove_all(dir, ec);
    }
    int run() {
        int code = runApp(options);
        Log::closeFile();
        return code;
    }
    std::string playerLog() const { return readAll(options.logFile); }

    fs::path dir;
    Options options;
    LogCapture quiet;
};

TEST_F(AppPrefs, AFifoAsThePreferenceFileNeitherHangsTheGameNorGoesUnsaid) {
    const fs::path fifo = options.prefsFile;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Should the game wait on the FIFO, a writer comes after a while and lets it go on.
    std::mutex m;
    std::condition_variable done;
    bool finished = false, hadToRelease = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (done.wait_for(lock, std::chrono::seconds(30), [&] { return finished; })) return;
        hadToRelease = true;
        int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
    });
    int code = run();
    {
        std::lock_guard lock(m);
        finished = true;
    }
    done.notify_one();
    watchdog.join();

    EXPECT_FALSE(hadToRelease) << "the game waited for a writer on the FIFO";
    EXPECT_EQ(code, 0);
    std::string log = playerLog();
    EXPECT_NE(log.find(fifo.string() + " is a FIFO, not a regular file"), std::string::npos) << log;
    // In the default interface language.
    EXPECT_NE(log.find("notice for the player: 本次進度無法儲存"), std::string::npos) << log;
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(AppPrefs, AReadOnlyPreferenceFileStillShowsTheRecordsAndThePlayerIsTold) {
    {
        auto prefs = SqlitePrefs::open(options.prefsFile);
        ASSERT_NE(prefs, nullptr);
        ASSERT_TRUE(prefs->setFloat("LX_GameVerticalHighScore", 4321));
    }
    fs::permissions(options.prefsFile, fs::perms(0444));
    const std::string stored = readAll(options.prefsFile);
    options.scriptFile = (dir / "menu.zys").string();
    std::ofstream(options.scriptFile) << "frames 2\n"
                                         "expect-text Canvas/HighScore \"4321\"\n"
                                         "expect-pref LX_GameVerticalHighScore 4321\n";
    int code = 0;
    {
        FileModesHold hold;
        if (FileModesHold::writable(options.prefsFile))
            GTEST_SKIP() << "file modes do not bind this process (root that cannot lower its capabilities)";
        code = run();
    }
    EXPECT_EQ(code, 0) << "the start menu shows the stored record";
    std::string log = playerLog();
    EXPECT_NE(log.find(options.prefsFile + " cannot be written"), std::string::npos) << log;
    // In the default interface language.
    EXPECT_NE(log.find("notice for the player: 本次進度無法儲存"), std::string::npos) << log;
    EXPECT_TRUE(readAll(options.prefsFile) == stored);
}

}  // namespace
}  // namespace zy
