// The cache of rendered texts keeps to its bytes, and what it let go draws the same again.
#include "tests/sdl_redraw.h"

#include <gtest/gtest.h>

#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace zy
