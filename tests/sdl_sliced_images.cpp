// The cache of sliced images drawn whole keeps to its bytes, and what it let go draws the same again.
#include "tests/sdl_redraw.h"

#include <gtest/gtest.h>

#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace zy
