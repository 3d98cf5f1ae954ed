#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Game.h"
#include "app/Options.h"
#include "platform/core/Log.h"

namespace zy {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class AppEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ziyou-app-end-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        options.headless = true;
        options.noAds = true;
        options.contentDir = ZIYOU_CONTENT_DIR;
        options.prefsFile = (dir / "prefs.sqlite3").string();
        options.logFile = (dir / "ziyou.log").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs the game in a child with `script`, which announces that it plays by a screenshot of
    // `ready`; SIGTERM then. The child's wait status, or -1 when it had to be killed.
    int playAndTerminate(const std::string& script, const fs::path& ready) {
        options.scriptFile = (dir / "play.zys").string();
        std::ofstream(options.scriptFile) << script;
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            Log::setStderr(false);
            _exit(runApp(options));
        }
        if (pid < 0) return -1;
        auto gone = [&](std::chrono::seconds limit, int& status) {
            for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
                if (waitpid(pid, &status, WNOHANG) == pid) return true;
                std::this_thread::sleep_for(20ms);
            }
            return false;
        };
        int status = 0;
        // Generous: a game that does not end on its own has no other way out than this kill.
        for (auto until = std::chrono::steady_clock::now() + 60s; !fs::exists(ready) && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(20ms);
        bool started = fs::exists(ready);
        kill(pid, SIGTERM);
        if (started && gone(30s, status)) return status;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << (started ? "the game went on after SIGTERM" : "the game never reached its script's first screenshot");
        return -1;
    }

    fs::path dir;
    Options options;
};

// Headless, where no window delivers a quit event, and with a label of a million characters on the
// screen, whose layout once held the game for minutes: SIGTERM ends the game at its next frame,
// with its exit code and the script's last line saying so.
TEST_F(AppEnd, SigtermEndsTheGameWhateverItShows) {
    struct Case {
        std::string name, scene, label;
    };
    const std::vector<Case> cases = {
        {"the start menu", "LX_StartMenu", ""},
        {"a question of a million characters", "Long", std::string(1000000, 'x') + "字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options.scene = c.scene;
        if (!c.label.empty()) {
            // A content folder of one scene, whose label the script fills.
            fs::path content = dir / "content";
            fs::create_directories(content / "scenes");
            std::ofstream(content / "scenes" / "Long.scene.yaml")
                << "objects:\n  - name: Canvas\n    rect: {anchor: stretch}\n    children:\n"
                   "      - name: Label\n        rect: {anchor: stretch}\n        components:\n"
                   "          Text: {text: \"" << c.label << "\", fontSize: 30}\n";
            options.contentDir = content.string();
        }
        fs::path ready = dir / (c.scene + ".png");
        int status = playAndTerminate("frames 2\nscreenshot " + ready.string() + "\nframes 2000000000\n", ready);
        ASSERT_NE(status, -1);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 1) << "a script cut short proves nothing";
        std::string log = readAll(options.logFile);
        EXPECT_NE(log.find("ending on SIGTERM"), std::string::npos) << log;
    }
}

// The last line of a headless run reaches the terminal whole, though a download thread logs
// meanwhile.
TEST(AppTerminal, LinesForThePersonAtTheTerminalArriveWholeBetweenLogLines) {
    fs::path out = fs::temp_directory_path() / ("ziyou-terminal-" + std::to_string(getpid()) + ".txt");
    fflush(stderr);
    int saved = dup(2);
    FILE* file = fopen(out.c_str(), "w");
    ASSERT_NE(file, nullptr);
    dup2(fileno(file), 2);
    const std::string report = "t.zys:9: text of 'Canvas/Label' is \"2\", expected \"7\"\nscript failed after 1234567 frames\n";
    std::thread logger([] {
        for (int i = 0; i < 3000; ++i) Log::info("download: " + std::to_string(i) + " bytes so far of the bank");
    });
    for (int i = 0; i < 3000; ++i) Log::toTerminal(report);
    logger.join();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(file);
    std::istringstream lines(readAll(out));
    fs::remove(out);
    int reports = 0, logged = 0;
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "script failed after 1234567 frames") ++reports;
        else if (line.find(" INFO download: ") != std::string::npos && line.size() > 40 &&
                 line.substr(line.size() - 25) == " bytes so far of the bank")
            ++logged;
        else if (line != "t.zys:9: text of 'Canvas/Label' is \"2\", expected \"7\"")
            ADD_FAILURE() << "a line in pieces: " << line;
    }
    EXPECT_EQ(reports, 3000);
    EXPECT_EQ(logged, 3000);
}

}  // namespace
}  // namespace zy
