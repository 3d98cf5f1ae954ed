/*
 * Runs the whole game headless on preference files it cannot write: a FIFO and a read-only
 * database. The fixture gives each test its own temporary folder for preferences, log, scripts and
 * screenshots. A test prepares the file, adjusts options, calls run() and then judges the exit
 * code, the log, the file and, in the last test, the pixels of two screenshots.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "app/Game.h"
#include "app/Options.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/backends/sqlite/SqlitePrefs.h"
#include "platform/core/Log.h"
#include "platform/services/Notices.h"
#include "tests/file_modes.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// Read as binary, so that database files can be compared byte for byte. A file that cannot be
// opened gives an empty string.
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
        // The last argument 0 keeps an audio driver already chosen in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::string pattern = (fs::temp_directory_path() / "ziyou-app-prefs-XXXXXX").string();
        // mkdtemp writes the folder's real name over the X's, so it needs the string's own buffer,
        // and pattern is the path afterwards.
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
        // A folder without write permission could not be emptied. Both calls report into ec, so a
        // failed cleanup does not throw.
        fs::permissions(dir, fs::perms(0755), ec);
        fs::remove_all(dir, ec);
    }
    // Closes the log after the game ends, so that playerLog() reads it complete.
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

// Opening a FIFO for reading normally blocks until someone opens it for writing. The watchdog
// thread turns such a hang into a failed check after 30 seconds instead of a test that never ends.
TEST_F(AppPrefs, AFifoAsThePreferenceFileNeitherHangsTheGameNorGoesUnsaid) {
    const fs::path fifo = options.prefsFile;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Should the game wait on the FIFO, a writer comes after a while and lets it go on.
    std::mutex m;
    std::condition_variable done;
    bool finished = false, hadToRelease = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        // Returns at once when the game has finished; false, and so the lines below, only after
        // the full 30 seconds.
        if (done.wait_for(lock, std::chrono::seconds(30), [&] { return finished; })) return;
        hadToRelease = true;
        // Without O_NONBLOCK this open would itself block if nobody were reading. Opening and
        // closing the write end lets a waiting reader go on, to find the end of the file.
        int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
    });
    int code = run();
    {
        std::lock_guard lock(m);
        // Set under the lock, so the change cannot fall between the watchdog's check and its wait
        // and be missed.
        finished = true;
    }
    done.notify_one();
    // Joined before hadToRelease is read, since the other thread writes it.
    watchdog.join();

    EXPECT_FALSE(hadToRelease) << "the game waited for a writer on the FIFO";
    EXPECT_EQ(code, 0);
    std::string log = playerLog();
    EXPECT_NE(log.find(fifo.string() + " is a FIFO, not a regular file"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("notice for the player: ") + kProgressNotSavedNotice), std::string::npos) << log;
    struct stat st {};
    // The path must still be a FIFO: the game may not put a regular file in its place.
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(AppPrefs, AReadOnlyPreferenceFileStillShowsTheRecordsAndThePlayerIsTold) {
    {
        // The block destroys the store before the file's mode changes and its bytes are read for
        // the later comparison.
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
        // Root can write a file of mode 0444 all the same. Where that still holds under
        // FileModesHold, the test has nothing to show and is skipped.
        if (FileModesHold::writable(options.prefsFile))
            GTEST_SKIP() << "file modes do not bind this process (root that cannot lower its capabilities)";
        code = run();
    }
    EXPECT_EQ(code, 0) << "the start menu shows the stored record";
    std::string log = playerLog();
    EXPECT_NE(log.find(options.prefsFile + " cannot be written"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("notice for the player: ") + kProgressNotSavedNotice), std::string::npos) << log;
    // Compared inside EXPECT_TRUE so that a failure does not print the binary database.
    EXPECT_TRUE(readAll(options.prefsFile) == stored);
}

// The same, as the player meets it: with a window's notices (offscreen), the notice is on the
// frame. Two runs from one seed differ only by it; it is a slim dark line with light text.
TEST_F(AppPrefs, AReadOnlyPreferenceFileShowsItsNoticeOnTheScreen) {
    if (SdlRenderer::findTextFaces().regular.path.empty()) GTEST_SKIP() << "no font draws Traditional Chinese here; the notice needs one";
    options.playerServices = true;
    options.seed = 3;
    options.windowWidth = 360;
    options.windowHeight = 640;
    // Plays 40 frames and returns the last one as a surface the caller must free, or null if no
    // picture could be loaded. The conversion to RGB24 gives the three bytes a pixel that the
    // comparison below counts on.
    auto frameOf = [&](const std::string& name) -> SDL_Surface* {
        options.scriptFile = (dir / (name + ".zys")).string();
        const fs::path png = dir / (name + ".png");
        std::ofstream(options.scriptFile) << "frames 40\nscreenshot " << png.string() << "\n";
        int code = run();
        EXPECT_EQ(code, 0) << playerLog();
        SDL_Surface* loaded = IMG_Load(png.c_str());
        if (!loaded) return nullptr;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(loaded);
        return s;
    };
    SDL_Surface* plain = frameOf("writable");
    ASSERT_NE(plain, nullptr);
    // Relies on the first run having created the file; this overload throws if it is not there.
    fs::permissions(options.prefsFile, fs::perms(0444));
    SDL_Surface* told = nullptr;
    {
        FileModesHold hold;
        if (FileModesHold::writable(options.prefsFile)) {
            // The skip leaves the test at once, so the first picture is freed before it.
            SDL_FreeSurface(plain);
            GTEST_SKIP() << "file modes do not bind this process (root that cannot lower its capabilities)";
        }
        told = frameOf("read-only");
    }
    ASSERT_NE(told, nullptr);
    ASSERT_EQ(told->w, plain->w);
    ASSERT_EQ(told->h, plain->h);
    EXPECT_NE(playerLog().find(std::string("notice for the player: ") + kProgressNotSavedNotice), std::string::npos);

    // Rows are pitch bytes apart, which can be more than three times the width.
    auto at = [](SDL_Surface* s, int x, int y) { return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 3; };
    // top and bottom start beyond opposite ends, so the first changed pixel sets both.
    int top = told->h, bottom = -1, darker = 0, light = 0, changed = 0;
    for (int y = 0; y < told->h; ++y)
        for (int x = 0; x < told->w; ++x) {
            const Uint8 *a = at(plain, x, y), *b = at(told, x, y);
            if (std::equal(a, a + 3, b)) continue;
            ++changed;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            if (b[0] + b[1] + b[2] < a[0] + a[1] + a[2]) ++darker;
            // The darkest channel must pass 200, so (210, 205, 220) counts as light and a yellow
            // (255, 255, 90) does not.
            if (std::min({b[0], b[1], b[2]}) > 200) ++light;
        }
    SDL_FreeSurface(plain);
    SDL_FreeSurface(told);
    // Must stop the test here: with no changed pixel, bottom - top would be -1 - 640 = -641 and
    // pass the height check.
    ASSERT_GT(changed, 0) << "the notice is not on the screen";
    EXPECT_LT(bottom - top, 60) << "one slim line (of a 640-pixel-high frame), rows " << top << " to " << bottom;
    EXPECT_GT(darker, changed / 2) << "a dark band under the text";
    EXPECT_GT(light, 20) << "light text on it";
}

}  // namespace
}  // namespace zy
