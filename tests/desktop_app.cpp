#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Script.h"
#include "platform/backends/desktop/DesktopApp.h"
#include "platform/backends/desktop/DesktopFrontEnd.h"
#include "platform/backends/sdl/SdlShare.h"
#include "platform/backends/sdl/HouseAds.h"
#include "platform/backends/sdl/MixerAudioOut.h"
#include "platform/backends/desktop/Opener.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "shell/ShareNotice.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

fs::path scratchDir(const char* what) {
    fs::path d = fs::temp_directory_path() / ("ziyou-" + std::string(what) + "-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left, so each caller starts
    // with an empty directory.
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
        // Replaces the real process start, so no browser opens; returning true reports success to
        // the app.
        app.spawn = [&](const std::string& program, const std::string& arg) {
            spawned.emplace_back(program, arg);
            return true;
        };
        app.openUrl(c.url);
        if (c.opened) {
            ASSERT_EQ(spawned.size(), 1u);
            EXPECT_EQ(spawned[0].first, "xdg-open");
            // The address arrives unchanged and whole, with its & and ? and in its original
            // capitals.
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
        // Directories come first, because opening a file for writing does not create the folder it
        // is in.
        for (const char* d : c.dirs) fs::create_directories(dev / d);
        // Ordinary files are enough here, since the check goes by names under the given directory.
        // That lets the test run on a machine with or without a graphics device.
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
    // A shell would cut this at the blanks and the semicolon and run the parts in between. Passed
    // directly, it is one odd but valid file name; it holds no slash, which would make it a path.
    const std::string name = "a b; rm -rf x $(id) `id` > c";
    ASSERT_TRUE(spawnDetached("touch", (dir / name).string()));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The child runs on its own after spawnDetached() returns, so the file may appear a little
    // later. The deadline turns a child that never writes into a failure instead of a hang.
    while (!fs::exists(dir / name) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(dir / name)) << "the whole text is one file name";
    // The file that would appear if the argument had been split at its first blank.
    EXPECT_FALSE(fs::exists(dir / "a"));
    // A program that cannot be started is reported to the caller, not lost in the child.
    EXPECT_FALSE(spawnDetached("ziyou-no-such-program", "x"));
    fs::remove_all(dir);
}

// A zombie keeps its /proc entry (state Z) until its parent waits for it; nothing else is spawned
// here, so the child must go away by itself once it has finished.
TEST(DesktopOpener, AFinishedChildIsReapedWithoutAnotherCall) {
    // The program ends at once and ignores its argument, so soon only the reaping is left to wait
    // for.
    const int pid = spawnChild("true", "x");
    ASSERT_GT(pid, 0);
    const fs::path proc = "/proc/" + std::to_string(pid);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fs::exists(proc) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(proc)) << "process " << pid << " is still there (a zombie)";
}

// A front end with its share service and a notice like the games', over an orange screen.
class SdlShareFlow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        pictures = scratchDir("pictures");
        rt.use<Resources>().setRoot(std::string(ZIYOU_TEST_DATA) + "/../../content");
        DesktopOptions o;
        o.headless = true;
        o.width = 360;
        o.height = 640;
        front = std::make_unique<DesktopFrontEnd>(rt, o);
        ASSERT_TRUE(front->init());
        share = dynamic_cast<SdlShare*>(rt.service<Share>());
        ASSERT_NE(share, nullptr);
        share->now = [] { return std::time_t(1800000000); };
        share->open = [this](const std::string& f) {
            opened.push_back(f);
            EXPECT_TRUE(fs::exists(f)) << "offered only once written";
            return true;
        };
        rt.world().buildScene("T", [&](World& w) {
            SceneObject* o = w.create("Panel");
            o->transform().setHasRect(true);
            o->transform().setSizeDelta({720, 1280});
            o->add<Image>()->color = {1, 0.5f, 0, 1};
            SceneObject* n = w.create("Notice");
            notice = n->add<ShareNotice>();
            notice->text.reset(w.create("Text", n)->add<Text>());
            notice->file.reset(w.create("File", n)->add<Text>());
            notice->openButton.reset(w.create("Open", n));
            n->setActive(false);
        });
        rt.frame(1 / 60.f);
    }
    void TearDown() override {
        front->shutdown();
        fs::remove_all(pictures);
    }
    // As the games share: a capture, the share, the notice, then the frame that writes the file.
    void shareOnce() {
        share->captureScreenshot("screenshot");
        share->share("screenshot", "", "");
        notice->Show();
        rt.frame(1 / 60.f);
        rt.frame(1 / 60.f);
    }
    std::string says() const { return notice->text->text + " | " + notice->file->text; }

    LogCapture quiet;
    fs::path pictures;
    Runtime rt;
    std::unique_ptr<DesktopFrontEnd> front;
    SdlShare* share = nullptr;
    ShareNotice* notice = nullptr;
    std::vector<std::string> opened;
};

// Each share is a file of its own in the pictures folder, made when missing; the notice names it,
// and opening it opens that file.
TEST_F(SdlShareFlow, EachShareWritesItsOwnFileThatTheNoticeNames) {
    share->folder = pictures / "圖片" / "字遊";  // not there yet
    EXPECT_EQ(SdlShare::stemOf("../../escape"), "escape");
    EXPECT_EQ(SdlShare::stemOf("score.PNG"), "score");
    share->reveal("screenshot");
    EXPECT_TRUE(opened.empty()) << "nothing to open before a picture is saved";

    std::vector<fs::path> files;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        shareOnce();
        ShareResult r = share->result("screenshot");
        ASSERT_EQ(r.state, ShareResult::State::Saved);
        const fs::path file = r.file;
        EXPECT_EQ(file.parent_path(), share->folder);
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_GT(fs::file_size(file), 100u);
        EXPECT_EQ(says(), "已存到圖片資料夾 | " + file.filename().string());
        EXPECT_TRUE(notice->openButton->activeSelf());
        files.push_back(file);
    }
    EXPECT_NE(files[0], files[1]) << "a second share in the same second keeps the first";
    EXPECT_TRUE(fs::exists(files[0]));
    EXPECT_EQ(files[0].filename().string().rfind("screenshot-", 0), 0u);
    EXPECT_TRUE(opened.empty()) << "sharing keeps the picture and opens no viewer over the game";
    share->reveal("screenshot");
    EXPECT_EQ(opened, (std::vector<std::string>{files[1].string()}));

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
    EXPECT_EQ(handed, (std::vector<std::string>{share->result("second").file}));
}

// A pictures folder that cannot be made: nothing is claimed, nothing is offered.
TEST_F(SdlShareFlow, AFolderThatCannotBeMadeIsToldAsItIs) {
    std::ofstream(pictures / "a-file") << "in the way";
    share->folder = pictures / "a-file" / "pictures";
    std::vector<std::string> handed;
    share->handOff = [&](const std::string& f) { handed.push_back(f); };
    shareOnce();
    EXPECT_EQ(share->result("screenshot").state, ShareResult::State::Failed);
    EXPECT_EQ(says(), "沒有存到圖片 | 圖片資料夾無法建立");
    EXPECT_FALSE(notice->openButton->activeSelf()) << "nothing to open";
    EXPECT_TRUE(handed.empty());
    share->reveal("screenshot");
    EXPECT_TRUE(opened.empty());
}

// A picture decoded as 8-bit RGB, or null.
struct Picture {
    SDL_Surface* s = nullptr;
    explicit Picture(const std::string& file) {
        if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
            s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
            SDL_FreeSurface(loaded);
        }
    }
    ~Picture() { SDL_FreeSurface(s); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    const Uint8* at(int x, int y) const { return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 3; }
};

// Where two pictures of one size differ: how many pixels, and their bounding rows and columns.
struct Difference {
    int pixels = 0, top = INT32_MAX, bottom = -1, left = INT32_MAX, right = -1;
};
Difference differenceOf(const Picture& a, const Picture& b) {
    Difference d;
    for (int y = 0; y < a.s->h; ++y)
        for (int x = 0; x < a.s->w; ++x) {
            const Uint8 *p = a.at(x, y), *q = b.at(x, y);
            if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
            ++d.pixels;
            d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y);
            d.left = std::min(d.left, x), d.right = std::max(d.right, x);
        }
    return d;
}

// A player shares a solved question of the quiz: the file that the notice's button opens is the
// frame on the screen when they pressed share, without the notice that came after it; the notice
// says where the picture went. A message handed to the share is shown over the game.
TEST(SdlShare, TheSharedPictureIsTheFrameSharedAndTheNoticeSaysWhereItWent) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    LogCapture quiet;
    fs::path pictures = scratchDir("shared");
    fs::path frames = scratchDir("frames");
    Runtime rt;
    rt.use<Random>().seed(3);
    rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
    rt.use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
    installInput(rt);
    SceneFileSource scenes(ZIYOU_CONTENT_DIR);
    rt.world().setSceneSource(&scenes);
    DesktopOptions o;
    o.headless = true;
    o.noAds = true;
    o.width = 360;
    o.height = 640;
    DesktopFrontEnd front(rt, o);
    ASSERT_TRUE(front.init());
    auto* share = dynamic_cast<SdlShare*>(rt.service<Share>());
    ASSERT_NE(share, nullptr);
    share->folder = pictures;
    std::vector<std::string> opened, messages;
    share->open = [&](const std::string& f) {
        opened.push_back(f);
        return true;
    };
    auto onScreen = share->notify;
    share->notify = [&](const std::string& text) {
        messages.push_back(text);
        onScreen(text);
    };
    auto run = [&](const std::string& text) {
        ScriptRunner runner(rt);
        std::string error;
        ASSERT_TRUE(runner.loadText(text, "share.zys", &error)) << error;
        for (auto& f : runner.run().failures) ADD_FAILURE() << f;
    };

    ASSERT_TRUE(rt.world().loadSceneNow("LX_GameQuiz"));
    run("frames 2\nclick Canvas/StartPanel/Start\nwait-active Canvas/Answers/Answer1 10\n"
        "click Canvas/Answers/Answer1\nseconds 2\nexpect-active Canvas/QuestionPanel/ButtonShare true\n");
    ASSERT_FALSE(HasFailure());
    SceneObject* notice = nullptr;
    run("click Canvas/QuestionPanel/ButtonShare\n");
    for (int i = 0; i < 3 && !(notice = rt.world().find("Canvas/ShareNotice")); ++i) rt.frame(1 / 60.f);
    ASSERT_NE(notice, nullptr) << "the notice shows once the picture is taken";
    rt.frame(1 / 60.f);  // the first frame drawn with it: the picture is written by then
    ASSERT_NE(rt.world().find("Canvas/ShareNotice/Text"), nullptr);
    EXPECT_EQ(rt.world().find("Canvas/ShareNotice/Text")->get<Text>()->text, "已存到圖片資料夾");
    EXPECT_TRUE(messages.empty()) << "the game's share has no message of its own";

    // The screen now, and as it was when the picture was taken (without the notice).
    const std::string withNotice = (frames / "with-notice.png").string(), shared = (frames / "shared.png").string();
    ASSERT_TRUE(front.renderFrameToFile(withNotice));
    notice->setActive(false);
    ASSERT_TRUE(front.renderFrameToFile(shared));
    notice->setActive(true);

    // The notice names the file, in the pictures folder, and its button shows that very file.
    const fs::path saved = pictures / rt.world().find("Canvas/ShareNotice/File")->get<Text>()->text;
    EXPECT_TRUE(fs::is_regular_file(saved)) << saved;
    run("click Canvas/ShareNotice/Open\nexpect-active Canvas/SharedPicture true\n");
    SceneObject* shownPicture = rt.world().find("Canvas/SharedPicture/Picture");
    ASSERT_TRUE(shownPicture && shownPicture->get<Image>()->sprite);
    EXPECT_EQ(shownPicture->get<Image>()->sprite->path, saved.string()) << "the notice's button shows the picture";
    EXPECT_TRUE(opened.empty()) << "shown in the game, not handed to another program";
    run("click Canvas/SharedPicture/Close\n");
    Picture picture(saved.string()), frame(shared), screen(withNotice);
    ASSERT_NE(picture.s, nullptr) << saved << ": " << IMG_GetError();
    ASSERT_TRUE(frame.s && screen.s);
    ASSERT_EQ(picture.s->w, frame.s->w);
    ASSERT_EQ(picture.s->h, frame.s->h);
    EXPECT_EQ(differenceOf(picture, frame).pixels, 0) << "the picture is the frame that was shared";
    Difference n = differenceOf(picture, screen);
    EXPECT_GT(n.pixels, 1000) << "the notice is on the screen, not in the picture";
    EXPECT_LE(n.bottom - n.top, 60) << "one slim notice (rows " << n.top << " to " << n.bottom << ")";

    // A share with a message (as a platform's share sheet gets) shows it over the game, once the
    // picture is written: the screen is that picture with the message drawn over it.
    std::vector<std::string> announced;
    share->handOff = [&](const std::string& f) { announced.push_back(f); };
    share->captureScreenshot("message");
    share->share("message", "我得了一百分！", "字遊");
    rt.frame(1 / 60.f);
    EXPECT_EQ(messages, (std::vector<std::string>{"我得了一百分！"}));
    ASSERT_EQ(announced.size(), 1u);
    const std::string afterMessage = (frames / "after-message.png").string();
    ASSERT_TRUE(front.renderer()->writePng(afterMessage));
    Picture second(announced[0]), shownOver(afterMessage);
    ASSERT_TRUE(second.s && shownOver.s) << announced[0];
    Difference m = differenceOf(second, shownOver);
    EXPECT_GT(m.pixels, 5000) << "the message is drawn over the frame";
    EXPECT_LE(m.bottom - m.top, 100) << "as one box of text (rows " << m.top << " to " << m.bottom << ")";
    if (front.renderer()->textReady()) {
        int light = 0;
        for (int y = m.top; y <= m.bottom; ++y)
            for (int x = m.left; x <= m.right; ++x)
                if (const Uint8* p = shownOver.at(x, y); std::min({p[0], p[1], p[2]}) > 200) ++light;
        EXPECT_GT(light, 50) << "white text in it";
    }
    front.shutdown();
    fs::remove_all(pictures);
    fs::remove_all(frames);
}

}  // namespace
}  // namespace zy
