#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/desktop/DesktopApp.h"
#include "platform/backends/desktop/DesktopFrontEnd.h"
#include "platform/backends/sdl/SdlShare.h"
#include "platform/backends/sdl/HouseAds.h"
#include "platform/backends/sdl/MixerAudioOut.h"
#include "platform/backends/desktop/Opener.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Resources.h"
#include "platform/ui/Image.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

fs::path scratchDir(const char* what) {
    fs::path d = fs::temp_directory_path() / ("ziyou-" + std::string(what) + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

TEST(DesktopApp, OpensOnlyWebAddressesAndEachAsOneArgument) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/ziyou?a=1&b=2", true},
        {"HTTP://EXAMPLE.ORG", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"-http://example.org", false},
        {"http://", false},
        {"https:///path", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--help", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        LogCapture quiet;
        Runtime rt;
        DesktopApp app(rt);
        std::vector<std::pair<std::string, std::string>> spawned;
        app.spawn = [&](const std::string& program, const std::string& arg) {
            spawned.emplace_back(program, arg);
            return true;
        };
        app.openUrl(c.url);
        if (c.opened) {
            ASSERT_EQ(spawned.size(), 1u);
            EXPECT_EQ(spawned[0].first, "xdg-open");
            EXPECT_EQ(spawned[0].second, c.url);
        } else {
            EXPECT_TRUE(spawned.empty());
        }
    }
}

// A GPU is what decides whether a window tries OpenGL first; an empty /dev/dri, as containers
// leave it, has none.
TEST(DesktopFrontEnd, OpenGlIsTriedOnlyWhereAGraphicsDeviceIs) {
    struct Case {
        std::vector<const char*> dirs, files;
        bool device;
    };
    const Case cases[] = {
        {{}, {}, false},
        {{"dri"}, {}, false},
        {{"dri"}, {"dri/card0"}, true},
        {{"dri"}, {"dri/renderD128"}, true},
        {{}, {"nvidiactl"}, true},
        {{}, {"dxg"}, true},
        {{"snd", "input"}, {"snd/pcmC0D0p", "null"}, false},
    };
    for (const Case& c : cases) {
        fs::path dev = scratchDir("dev");
        for (const char* d : c.dirs) fs::create_directories(dev / d);
        for (const char* f : c.files) std::ofstream(dev / f).put('\0');
        EXPECT_EQ(graphicsDeviceMayExist(dev), c.device) << (c.files.empty() ? "(no files)" : c.files.front());
        fs::remove_all(dev);
    }
}

TEST(DesktopApp, QuitEndsTheFrameLoop) {
    Runtime rt;
    DesktopApp app(rt);
    app.quit();
    EXPECT_TRUE(rt.quitRequested());
}

TEST(DesktopOpener, ArgumentsNeverPassThroughAShell) {
    fs::path dir = scratchDir("opener");
    const std::string name = "a b; rm -rf x $(id) `id` > c";
    ASSERT_TRUE(spawnDetached("touch", (dir / name).string()));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(dir / name) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(dir / name)) << "the whole text is one file name";
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_FALSE(spawnDetached("ziyou-no-such-program", "x"));
    fs::remove_all(dir);
}

// A zombie keeps its /proc entry (state Z) until its parent waits for it; nothing else is spawned
// here, so the child must go away by itself once it has finished.
TEST(DesktopOpener, AFinishedChildIsReapedWithoutAnotherCall) {
    const int pid = spawnChild("true", "x");
    ASSERT_GT(pid, 0);
    const fs::path proc = "/proc/" + std::to_string(pid);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fs::exists(proc) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(proc)) << "process " << pid << " is still there (a zombie)";
}

TEST(SdlShare, ScreenshotIsWrittenAfterTheFrameAndThenShared) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    LogCapture quiet;
    fs::path pictures = scratchDir("pictures");
    Runtime rt;
    rt.use<Resources>().setRoot(std::string(ZIYOU_TEST_DATA) + "/../../content");
    DesktopOptions o;
    o.headless = true;
    o.width = 360;
    o.height = 640;
    DesktopFrontEnd front(rt, o);
    ASSERT_TRUE(front.init());
    // The full front end puts its own services in.
    ASSERT_NE(dynamic_cast<MixerAudioOut*>(rt.service<AudioOut>()), nullptr);
    ASSERT_NE(dynamic_cast<DesktopApp*>(rt.service<App>()), nullptr);
    ASSERT_NE(dynamic_cast<HouseAds*>(rt.service<Ads>()), nullptr);
    auto* share = dynamic_cast<SdlShare*>(rt.service<Share>());
    ASSERT_NE(share, nullptr);
    share->folder = pictures;
    std::vector<std::string> opened;
    share->open = [&](const std::string& f) {
        opened.push_back(f);
        EXPECT_TRUE(fs::exists(f)) << "offered only once written";
        return true;
    };
    EXPECT_EQ(share->fileFor("../../escape"), pictures / "escape.png");
    EXPECT_EQ(share->fileFor("score.PNG"), pictures / "score.PNG");

    rt.world().buildScene("T", [&](World& w) {
        SceneObject* o = w.create("Panel");
        o->transform().setHasRect(true);
        o->transform().setSizeDelta({720, 1280});
        o->add<Image>()->color = {1, 0.5f, 0, 1};
    });
    share->reveal("screenshot");
    EXPECT_TRUE(opened.empty()) << "nothing to open before a picture is saved";
    share->captureScreenshot("screenshot");
    share->share("screenshot", "我得了一百分！", "字遊");
    rt.frame(1 / 60.f);
    ASSERT_TRUE(fs::exists(pictures / "screenshot.png"));
    EXPECT_TRUE(opened.empty()) << "sharing keeps the picture and opens no viewer over the game";
    share->reveal("screenshot");
    EXPECT_EQ(opened, (std::vector<std::string>{(pictures / "screenshot.png").string()}));

    // A platform with a share sheet of its own gets each picture once it is written.
    std::vector<std::string> handed;
    share->handOff = [&](const std::string& f) {
        EXPECT_TRUE(fs::exists(f)) << "handed on only once written";
        handed.push_back(f);
    };
    share->captureScreenshot("second");
    share->share("second", "", "");
    EXPECT_TRUE(handed.empty()) << "not before the frame is drawn";
    rt.frame(1 / 60.f);
    EXPECT_EQ(handed, (std::vector<std::string>{(pictures / "second.png").string()}));
    front.shutdown();
    fs::remove_all(pictures);
}

}  // namespace
}  // namespace zy
