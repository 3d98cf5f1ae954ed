/*
 * Sets up a software renderer over an in-memory surface, with a runtime for scenes and a small
 * sprite saved to a temporary PNG. A test builds a scene, draws it, takes a copy with pixels() and
 * compares that with whole(), which forces a full redraw; the copy has to come first, since both
 * share the one surface. Tests may also write to the surface through pixel() to see what a later
 * draw leaves alone.
 */
#pragma once
// The renderer drawing into a software surface of 720 × 1280, its pixels at hand: for the tests of
// redrawing and of the renderer's caches.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/core/Runtime.h"
#include "platform/services/Assets.h"
#include "tests/placed.h"

namespace zy {
namespace redraw {
namespace fs = std::filesystem;

// A 37 × 23 picture with soft, translucent edges: scaled copies of it sample between pixels.
inline fs::path writePicture() {
    fs::path file = fs::temp_directory_path() / ("ziyou-redraw-" + std::to_string(::getpid()) + ".png");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 37, 23, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            // Both ramps stay within a byte, 36 * 7 = 252 and 22 * 11 = 242, and neighbouring
            // pixels differ, so a shifted sample shows.
            p[0] = static_cast<Uint8>(x * 7), p[1] = static_cast<Uint8>(y * 11), p[2] = 200;
            // Alpha follows the distance to the nearest edge, capped at 5: 0 on the border, 51 one
            // pixel in, 255 from five pixels in.
            p[3] = static_cast<Uint8>(std::min({x, y, 36 - x, 22 - y, 5}) * 51);
        }
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    return file;
}

}  // namespace redraw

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
        pictureFile = redraw::writePicture();
        picture = std::make_shared<Sprite>();
        picture->name = "p";
        picture->path = pictureFile.string();
        picture->width = 37;
        picture->height = 23;
    }
    void TearDown() override {
        // The renderer goes before the SDL renderer it was built on, and that before the surface
        // it draws into.
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        std::filesystem::remove(pictureFile);
    }
    std::vector<Uint32> pixels() const {
        const auto* p = static_cast<const Uint32*>(surface->pixels);
        // Reads the rows as one block, which holds because 720 pixels of 4 bytes leave no padding
        // in the pitch.
        return {p, p + static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h)};
    }
    Uint32& pixel(int x, int y) { return static_cast<Uint32*>(surface->pixels)[y * surface->w + x]; }
    // The frame drawn afresh, as after a lost output.
    std::vector<Uint32> whole() {
        renderer->invalidate();
        renderer->drawScene(rt.world());
        return pixels();
    }
    // Both vectors must be of the same length; only a's is looked at.
    static int differing(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    }

    Runtime rt;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    std::filesystem::path pictureFile;
    std::shared_ptr<Sprite> picture;
};

}  // namespace zy
