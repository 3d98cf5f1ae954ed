/*
 * Boots a headless front end, posts a notice through the Notices service and reads the drawn
 * pixels back to see that the toast is a dark strip with white text over an otherwise untouched
 * scene. Checks on pixels go through the capture lambda, which advances one frame, writes the
 * renderer's output to a PNG and reloads it as RGB. The order matters: the content root is set
 * before init, and a frame without a toast is taken before the notice is shown.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/backends/desktop/DesktopFrontEnd.h"
#include "platform/backends/sdl/SdlNotices.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Notices.h"
#include "platform/services/Resources.h"
#include "platform/ui/Image.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

// Expects a 24-bit RGB surface and a point inside it. Rows are stepped by pitch, which may be
// wider than w * 3.
Rgb pixel(SDL_Surface* s, int x, int y) {
    auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 3;
    return {p[0], p[1], p[2]};
}

// The toast is the front end's: drawn over whatever scene is on, after the frame.
TEST(SdlNotices, ANoticeIsDrawnOverTheSceneOnceTheFrameIsDone) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    LogCapture log;
    Runtime rt;
    rt.use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
    DesktopOptions o;
    o.headless = true;
    o.noAds = true;
    o.width = 360;
    o.height = 640;
    DesktopFrontEnd front(rt, o);
    ASSERT_TRUE(front.init());
    ASSERT_NE(dynamic_cast<SdlNotices*>(rt.service<Notices>()), nullptr);
    rt.world().buildScene("T", [&](World& w) {
        SceneObject* panel = w.create("Panel");
        panel->transform().setHasRect(true);
        panel->transform().setSizeDelta({720, 1280});
        // Orange has full red and no blue: darkening shows up as a drop in red, and the scene
        // itself can't pass for white text.
        panel->add<Image>()->color = {1, 0.5f, 0, 1};
    });
    fs::path png = fs::temp_directory_path() / ("ziyou-notice-" + std::to_string(::getpid()) + ".png");

    // A failed ASSERT in here leaves only the lambda, so the test goes on after it.
    auto capture = [&](auto check) {
        rt.frame(1 / 60.f);
        ASSERT_TRUE(front.renderer()->writePng(png));
        SDL_Surface* loaded = IMG_Load(png.c_str());
        ASSERT_NE(loaded, nullptr);
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(loaded);
        check(s);
        SDL_FreeSurface(s);
    };
    if (!front.renderer()->textReady()) GTEST_SKIP() << "no font draws Traditional Chinese here; the toast needs one";
    capture([&](SDL_Surface*) { EXPECT_FALSE(front.renderer()->toastRect().w > 0) << "no toast yet"; });

    rt.use<Notices>().show(kProgressNotSavedNotice);
    Rect toast = front.renderer()->toastRect();
    ASSERT_GT(toast.w, 0);
    EXPECT_LT(toast.h, 100) << "a slim line, not a panel";
    EXPECT_GE(toast.y, 100) << "clear of a bottom banner";
    // Reference pixels (y up) are halved in this 360 × 640 output.
    auto out = [](float x, float y) { return std::pair<int, int>{int(x / 2), int((1280 - y) / 2)}; };
    capture([&](SDL_Surface* s) {
        // Six reference pixels in from the left edge is three output pixels.
        auto [edgeX, midY] = out(toast.x + 6, toast.y + toast.h / 2);
        auto [aboveX, aboveY] = out(toast.x + 6, toast.y + toast.h + 20);
        EXPECT_LT(pixel(s, edgeX, midY).r, 80) << "the toast darkens the scene under it";
        EXPECT_GT(pixel(s, aboveX, aboveY).r, 200) << "and nothing around it";
        int brightest = 0;
        auto [x0, y0] = out(toast.x, toast.y + toast.h);
        auto [x1, y1] = out(toast.x + toast.w, toast.y);
        for (int x = x0 + 1; x < x1; ++x)
            for (int y = y0 + 1; y < y1; ++y) {
                Rgb p = pixel(s, x, y);
                // The smallest channel counts, so a pixel is bright only if it is near white:
                // orange, with no blue, scores 0.
                brightest = std::max(brightest, std::min({p.r, p.g, p.b}));
            }
        EXPECT_GT(brightest, 200) << "white text on the toast";
    });
    EXPECT_TRUE(log.contains(std::string("notice for the player: ") + kProgressNotSavedNotice));
    front.shutdown();
    fs::remove(png);
}

}  // namespace
}  // namespace zy
