// Software only: made copies and shade tiles draw what SDL draws, and keep to their bytes.
#include "tests/sdl_redraw.h"

#include <gtest/gtest.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace zy
