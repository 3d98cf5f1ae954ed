// The renderer keeps the last frame and draws again only what changed; the front end sleeps while
// nothing does. What must hold: the pixels are those of a whole redraw, and nothing due is slept
// through.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/desktop/DesktopFrontEnd.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/core/Runtime.h"
#include "platform/services/Assets.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/placed.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// A 37 × 23 picture with soft, translucent edges: scaled copies of it sample between pixels.
fs::path writePicture() {
    fs::path file = fs::temp_directory_path() / ("ziyou-redraw-" + std::to_string(::getpid()) + ".png");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 37, 23, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = static_cast<Uint8>(x * 7), p[1] = static_cast<Uint8>(y * 11), p[2] = 200;
            p[3] = static_cast<Uint8>(std::min({x, y, 36 - x, 22 - y, 5}) * 51);
        }
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    return file;
}

class SdlRedraw : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
        surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32);
        sdl = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(sdl, nullptr);
        renderer = std::make_unique<SdlRenderer>(sdl);
        renderer->setOutputFormat(surface->format->format);
        pictureFile = writePicture();
        picture = std::make_shared<Sprite>();
        picture->name = "p";
        picture->path = pictureFile.string();
        picture->width = 37;
        picture->height = 23;
    }
    void TearDown() override {
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        fs::remove(pictureFile);
    }
    std::vector<Uint32> pixels() const {
        const auto* p = static_cast<const Uint32*>(surface->pixels);
        return {p, p + static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h)};
    }
    Uint32& pixel(int x, int y) { return static_cast<Uint32*>(surface->pixels)[y * surface->w + x]; }
    // The frame drawn afresh, as after a lost output.
    std::vector<Uint32> whole() {
        renderer->invalidate();
        renderer->drawScene(rt.world());
        return pixels();
    }
    static int differing(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    }

    Runtime rt;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    fs::path pictureFile;
    std::shared_ptr<Sprite> picture;
};

TEST_F(SdlRedraw, DrawingOnlyWhatChangedGivesTheSamePixelsAsAWholeRedraw) {
    Text* label = nullptr;
    Image *panel = nullptr, *pic = nullptr, *pie = nullptr, *frame = nullptr;
    SceneObject *card = nullptr, *turned = nullptr, *sliced = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        SceneObject* bg = placed(w, "Background", {0, 0}, {720, 1280});
        bg->add<Image>()->color = {0.95f, 0.9f, 0.8f, 1};
        card = placed(w, "Card", {100, 700}, {200, 130}, bg);
        pic = card->add<Image>();
        pic->sprite = picture;  // scaled up from 37 × 23
        turned = placed(w, "Turned", {400, 300}, {150, 90}, bg);
        turned->add<Image>()->sprite = picture;
        turned->transform().setLocalRotation({0, 0, 20});
        sliced = placed(w, "Sliced", {60, 150}, {300, 160}, bg);
        frame = sliced->add<Image>();
        frame->sprite = picture;
        frame->border = {9, 6, 9, 6};
        pie = placed(w, "Pie", {420, 800}, {200, 200}, bg)->add<Image>();
        pie->color = {0.1f, 0.6f, 0.2f, 1};
        pie->fillMethod = Image::Fill::Radial;
        pie->setFillAmount(0.3f);
        label = placed(w, "Label", {120, 740}, {400, 80}, bg)->add<Text>();
        label->text = "分數 10";
        label->fontSize = 48;
        label->color = {0.2f, 0.1f, 0.05f, 1};
        panel = placed(w, "Panel", {50, 600}, {620, 500}, bg)->add<Image>();
        panel->color = {0, 0, 0, 0.3f};
    });
    renderer->drawScene(rt.world());
    renderer->drawScene(rt.world());
    EXPECT_FALSE(renderer->changed()) << "nothing changed, nothing drawn";

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a label's text", [&] { label->text = "分數 120"; }},
        {"a label's colour", [&] { label->color = {0.8f, 0.1f, 0.1f, 0.7f}; }},
        {"a translucent panel fading", [&] { panel->color.a = 0.45f; }},
        {"a scaled picture moving under the label", [&] { card->transform().setAnchoredPosition({170, 720}); }},
        {"a turned picture turning further", [&] { turned->transform().setLocalRotation({0, 0, 35}); }},
        {"a sliced frame growing", [&] { sliced->transform().setSizeDelta({340, 190}); }},
        {"a sliced frame tinted", [&] { frame->color = {0.3f, 0.7f, 1, 0.8f}; }},
        {"a sliced frame moved by a fraction of a pixel", [&] { sliced->transform().setAnchoredPosition({60.4f, 150.6f}); }},
        {"a sliced frame mirrored", [&] { sliced->transform().setLocalScale({-1, 1, 1}); }},
        {"a sliced frame turned", [&] { sliced->transform().setLocalRotation({0, 0, 12}); }},
        {"a radial fill growing", [&] { pie->setFillAmount(0.55f); }},
        {"a card hidden", [&] { card->setActive(false); }},
        {"a card shown again", [&] { card->setActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        renderer->drawScene(rt.world());
        EXPECT_TRUE(renderer->changed());
        std::vector<Uint32> partial = pixels();
        EXPECT_EQ(differing(partial, whole()), 0);
    }
}

TEST_F(SdlRedraw, AChangedLabelIsDrawnAgainInItsOwnAreaOnly) {
    Text* label = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        SceneObject* bg = placed(w, "Background", {0, 0}, {720, 1280});
        bg->add<Image>()->color = {0.95f, 0.9f, 0.8f, 1};
        placed(w, "Card", {0, 0}, {720, 640}, bg)->add<Image>()->sprite = picture;
        label = placed(w, "Label", {100, 1000}, {300, 100}, bg)->add<Text>();
        label->text = "第一關";
        label->fontSize = 40;
    });
    renderer->drawScene(rt.world());
    // Marks the kept frame far from the label: a redraw there would paint over them.
    const int far[][2] = {{10, 10}, {700, 640}, {360, 1200}, {600, 200}};
    for (auto& p : far) pixel(p[0], p[1]) = 0xff00ff00u;
    label->text = "第二關";
    renderer->drawScene(rt.world());
    for (auto& p : far) EXPECT_EQ(pixel(p[0], p[1]), 0xff00ff00u) << p[0] << "," << p[1];
    std::vector<Uint32> partial = pixels();
    std::vector<Uint32> fresh = whole();
    // Only the marks differ from a whole redraw.
    EXPECT_EQ(differing(partial, fresh), static_cast<int>(std::size(far)));
}

TEST_F(SdlRedraw, AChangedLabelOverASlicedPanelIsDrawnAgainInItsOwnAreaOnly) {
    Text* label = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        SceneObject* bg = placed(w, "Background", {0, 0}, {720, 1280});
        bg->add<Image>()->color = {0.95f, 0.9f, 0.8f, 1};
        Image* board = placed(w, "Board", {40, 200}, {640, 900}, bg)->add<Image>();
        board->sprite = picture;  // its middle and edges stretched, its corners too
        board->border = {9, 6, 9, 6};
        board->borderScale = 1.7f;
        board->color = {0.9f, 0.95f, 1, 0.9f};
        label = placed(w, "Label", {100, 600}, {300, 100}, bg)->add<Text>();
        label->text = "第一關";
        label->fontSize = 40;
    });
    renderer->drawScene(rt.world());
    // On the board, far from the label: a redraw of the whole board would paint over them.
    const int far[][2] = {{50, 210}, {670, 1090}, {360, 1000}, {600, 300}};
    for (auto& p : far) pixel(p[0], p[1]) = 0xff00ff00u;
    label->text = "第二關";
    renderer->drawScene(rt.world());
    for (auto& p : far) EXPECT_EQ(pixel(p[0], p[1]), 0xff00ff00u) << p[0] << "," << p[1];
    std::vector<Uint32> partial = pixels();
    EXPECT_EQ(differing(partial, whole()), static_cast<int>(std::size(far)));
}

TEST_F(SdlRedraw, WithoutAKeptOutputEveryFrameIsDrawnWhole) {
    rt.world().buildScene("T", [&](World& w) {
        placed(w, "Background", {0, 0}, {720, 1280})->add<Image>()->color = {0.95f, 0.9f, 0.8f, 1};
    });
    renderer->setKeepsOutput(false);
    renderer->drawScene(rt.world());
    const Uint32 drawn = pixel(360, 640);
    pixel(360, 640) = 0xff00ff00u;  // an output that lost what was drawn on it
    renderer->drawScene(rt.world());
    EXPECT_TRUE(renderer->changed());
    EXPECT_EQ(pixel(360, 640), drawn);
}

TEST_F(SdlRedraw, TheTextCacheKeepsToItsBytesAndDrawsEvictedTextsTheSame) {
    std::vector<Text*> labels;
    rt.world().buildScene("T", [&](World& w) {
        for (int i = 0; i < 3; ++i) {
            Text* t = placed(w, "Label", {40, 1100.0f - 300 * i}, {640, 200})->add<Text>();
            t->fontSize = 80;
            labels.push_back(t);
        }
    });
    auto show = [&](const char* a, const char* b, const char* c) {
        labels[0]->text = a, labels[1]->text = b, labels[2]->text = c;
        renderer->drawScene(rt.world());
    };
    show("第一關", "第二關", "第三關");
    const size_t frameBytes = renderer->stats().cachedTextBytes;
    ASSERT_GT(frameBytes, 0u);
    std::vector<Uint32> first = pixels();
    // Room for one frame's texts and a little more, not two frames'.
    renderer->setTextCacheLimit(frameBytes + frameBytes / 3);
    show("遊戲結束", "恭喜過關", "最高得分");
    EXPECT_LE(renderer->stats().cachedTextBytes, frameBytes + frameBytes / 3);
    const uint64_t renders = renderer->stats().textRenders;
    show("第一關", "第二關", "第三關");
    EXPECT_LE(renderer->stats().cachedTextBytes, frameBytes + frameBytes / 3);
    EXPECT_GT(renderer->stats().textRenders, renders) << "evicted texts are rendered again";
    EXPECT_EQ(differing(pixels(), first), 0);

    // Texts of the frame being drawn stay, whatever they weigh.
    renderer->setTextCacheLimit(1);
    show("甲", "乙", "丙");
    EXPECT_EQ(renderer->stats().cachedTexts, 3u);
}

TEST_F(SdlRedraw, TheSlicedCacheKeepsToItsBytesAndDrawsEvictedFramesTheSame) {
    SceneObject* sliced = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        SceneObject* bg = placed(w, "Background", {0, 0}, {720, 1280});
        bg->add<Image>()->color = {0.95f, 0.9f, 0.8f, 1};
        sliced = placed(w, "Sliced", {60, 150}, {300, 160}, bg);
        Image* frame = sliced->add<Image>();
        frame->sprite = picture;
        frame->border = {9, 6, 9, 6};
    });
    renderer->drawScene(rt.world());
    const size_t small = renderer->stats().cachedSlicedBytes;
    ASSERT_GT(small, 0u);
    std::vector<Uint32> first = pixels();
    renderer->setSlicedCacheLimit(small);
    // The one drawn in this frame stays, whatever it weighs; the older one goes.
    sliced->transform().setSizeDelta({340, 190});
    renderer->drawScene(rt.world());
    const size_t large = renderer->stats().cachedSlicedBytes;
    EXPECT_GT(large, small);
    sliced->transform().setSizeDelta({300, 160});
    renderer->drawScene(rt.world());
    EXPECT_EQ(renderer->stats().cachedSlicedBytes, small);
    EXPECT_EQ(differing(pixels(), first), 0);
}

// In software, tinted and scaled copies are drawn from copies made at their drawn size and colour,
// and translucent fills from tiles: the pixels are SDL's own up to the rounding of its two blending
// routines, and an untinted scaled picture is exactly as SDL scales it.
TEST_F(SdlRedraw, MadeCopiesAndShadeTilesDrawWhatSdlDrawsUpToItsRounding) {
    // A frame whose middle is one colour: soft edges, a solid inside.
    const fs::path solidFile = fs::temp_directory_path() / ("ziyou-solid-" + std::to_string(::getpid()) + ".png");
    SDL_Surface* solid = SDL_CreateRGBSurfaceWithFormat(0, 30, 30, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            auto* p = static_cast<Uint8*>(solid->pixels) + y * solid->pitch + x * 4;
            const int edge = std::min({x, y, 29 - x, 29 - y});
            p[0] = 240, p[1] = static_cast<Uint8>(edge < 8 ? 100 + edge * 10 : 230), p[2] = 200;
            p[3] = static_cast<Uint8>(edge < 8 ? edge * 30 : 255);
        }
    IMG_SavePNG(solid, solidFile.c_str());
    SDL_FreeSurface(solid);
    auto solidMiddle = std::make_shared<Sprite>();
    solidMiddle->path = solidFile.string();
    solidMiddle->width = solidMiddle->height = 30;
    rt.world().buildScene("T", [&](World& w) {
        SceneObject* bg = placed(w, "Background", {0, 0}, {720, 1280});
        bg->add<Image>()->color = {0.95f, 0.9f, 0.8f, 1};
        placed(w, "Scaled", {30, 1000}, {200, 130}, bg)->add<Image>()->sprite = picture;
        Image* tinted = placed(w, "Tinted", {300, 1000.5f}, {190.5f, 121}, bg)->add<Image>();
        tinted->sprite = picture;
        tinted->color = {0.2f, 0.8f, 0.5f, 0.75f};
        Image* frame = placed(w, "Sliced", {60, 700}, {600, 260}, bg)->add<Image>();
        frame->sprite = picture;
        frame->border = {9, 6, 9, 6};
        frame->color = {0.9f, 0.95f, 1, 1};
        SceneObject* turned = placed(w, "Turned", {420, 420}, {150, 90}, bg);
        turned->add<Image>()->sprite = picture;
        turned->get<Image>()->color = {1, 0.5f, 0.2f, 1};
        turned->transform().setLocalRotation({0, 0, 15});
        Text* label = placed(w, "Label", {80, 720}, {500, 100}, bg)->add<Text>();
        label->text = "分數 120";
        label->fontSize = 56;
        label->color = {0.12f, 0.18f, 0.24f, 1};
        Text* hint = placed(w, "Hint", {80, 600}, {500, 80}, bg)->add<Text>();
        hint->text = "提示";
        hint->fontSize = 40;
        hint->color = {0.12f, 0.18f, 0.24f, 0.45f};
        Image* plainMiddle = placed(w, "PlainMiddle", {40, 200}, {300, 150}, bg)->add<Image>();
        plainMiddle->sprite = solidMiddle;  // laid as a fill where made copies are on
        plainMiddle->border = {8, 8, 8, 8};
        // Larger than a tile, off whole pixels, and partly off the screen.
        placed(w, "Shade", {10.5f, 40.25f}, {700.4f, 1200.7f}, bg)->add<Image>()->color = {0, 0, 0, 0.42f};
        placed(w, "Glow", {600, -40}, {300, 200}, bg)->add<Image>()->color = {1, 1, 1, 0.2f};
    });
    auto draw = [&](bool copies, std::vector<Uint32>& out, uint64_t& made) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGB888);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
        {
            SdlRenderer d(r);
            d.setOutputFormat(s->format->format);
            d.setMakesCopies(copies);
            d.drawScene(rt.world());
            made = d.stats().bakes;
        }
        const auto* p = static_cast<const Uint32*>(s->pixels);
        out.assign(p, p + 720 * 1280);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(s);
    };
    std::vector<Uint32> made, plain;
    uint64_t bakes = 0, none = 0;
    draw(true, made, bakes);
    draw(false, plain, none);
    EXPECT_GT(bakes, 0u);
    EXPECT_EQ(none, 0u);
    int worst = 0, off = 0;
    for (size_t i = 0; i < made.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const int d = std::abs(static_cast<int>((made[i] >> shift) & 0xff) - static_cast<int>((plain[i] >> shift) & 0xff));
            worst = std::max(worst, d);
            off += d > 0;
        }
    EXPECT_LE(worst, 2) << "a tile left out or laid twice, or a copy cut or placed differently, differs by far more";
    EXPECT_LT(off, static_cast<int>(made.size()) / 2);
    // Under the shade, so only the shade's rounding can differ: compare the scaled picture's own
    // pixels drawn without the shade.
    rt.world().find("Background/Shade")->setActive(false);
    draw(true, made, bakes);
    draw(false, plain, none);
    for (int y = 1280 - 1130; y < 1280 - 1000; ++y)
        for (int x = 30; x < 230; ++x) ASSERT_EQ(made[y * 720 + x], plain[y * 720 + x]) << x << "," << y;
    // A one-colour middle stretches to exactly its colour: the fill gives SDL's pixels.
    for (int y = 1280 - 350; y < 1280 - 200; ++y)
        for (int x = 40; x < 340; ++x) ASSERT_EQ(made[y * 720 + x], plain[y * 720 + x]) << x << "," << y;
    fs::remove(solidFile);
}

TEST_F(SdlRedraw, MadeCopiesOfAnAnimationAreLetGoAndKeepToTheirBytes) {
    Text* label = nullptr;
    Text* still = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        label = placed(w, "Label", {40, 600}, {640, 200})->add<Text>();
        label->text = "恭喜過關";
        label->fontSize = 80;
        label->color = {0.1f, 0.2f, 0.3f, 1};
        still = placed(w, "Still", {40, 200}, {640, 200})->add<Text>();
        still->text = "恭喜過關";
        still->fontSize = 80;
        still->color = {0.5f, 0.2f, 0.3f, 1};
    });
    renderer->drawScene(rt.world());
    const size_t two = renderer->stats().cachedBakedBytes;
    ASSERT_GT(two, 0u);
    std::vector<Uint32> first = pixels();
    for (int i = 1; i <= 40; ++i) {  // a colour tween: a new copy every frame, the last one let go
        label->color = {0.1f + 0.02f * static_cast<float>(i), 0.2f, 0.3f, 1};
        const uint64_t made = renderer->stats().bakes;
        renderer->drawScene(rt.world());
        ASSERT_EQ(renderer->stats().bakes, made + 1) << "frame " << i;
        ASSERT_EQ(renderer->stats().cachedBakedBytes, two) << "frame " << i;
    }
    // A limit below what one frame draws: the copies of this frame stay, nothing else.
    renderer->setBakedCacheLimit(two * 4 / 3);
    label->text = "最高得分";
    renderer->drawScene(rt.world());
    EXPECT_LE(renderer->stats().cachedBakedBytes, two * 4 / 3);
    label->text = "恭喜過關";
    label->color = {0.1f, 0.2f, 0.3f, 1};
    renderer->drawScene(rt.world());
    EXPECT_EQ(differing(pixels(), first), 0) << "copies made again draw the same";
}

struct Waiter : Component {
    Text* label = nullptr;
    Routine changeAfter(float seconds) {
        co_await waitSeconds(seconds);
        label->text = "after";
    }
};

TEST(DesktopIdle, AnUnchangedScreenSleepsOnlyUntilTheNextDueRoutineOrInput) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Runtime rt;
    DesktopOptions o;
    o.headless = true;
    o.noAds = true;
    o.fixedFrameTime = true;
    DesktopFrontEnd front(rt, o);
    ASSERT_TRUE(front.init());
    Waiter* waiter = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        SceneObject* o = placed(w, "Label", {100, 600}, {400, 100});
        waiter = o->add<Waiter>();
        waiter->label = o->add<Text>();
        waiter->label->text = "before";
    });
    ASSERT_TRUE(front.step());
    EXPECT_EQ(front.idleSeconds(), 0) << "the first frame is shown";
    ASSERT_TRUE(front.step());
    EXPECT_NEAR(front.idleSeconds(), 0.1, 1e-9) << "nothing due: a few frames a second go on";

    waiter->startRoutine(waiter->changeAfter(0.05f));
    ASSERT_TRUE(front.step());
    const double due = 0.05 - 1.0 / 60;
    EXPECT_NEAR(front.idleSeconds(), due, 1e-4) << "it wakes when the routine is due";
    rt.clock().setTimeScale(0.5f);
    EXPECT_NEAR(front.idleSeconds(), due * 2, 2e-4) << "scaled seconds last longer at half speed";
    rt.clock().setTimeScale(0);
    EXPECT_NEAR(front.idleSeconds(), 0.1, 1e-9) << "paused, the routine is not due";
    rt.clock().setTimeScale(1);

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&e);
    ASSERT_TRUE(front.step());
    EXPECT_EQ(front.idleSeconds(), 0) << "input keeps it awake";

    while (waiter->label->text != "after") ASSERT_TRUE(front.step());
    EXPECT_EQ(front.idleSeconds(), 0) << "the changed label is shown";
    front.shutdown();
}

}  // namespace
}  // namespace zy
