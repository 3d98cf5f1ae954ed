// Text on the screen as Chinese typography sets it: broken where it may break, each line placed by
// its own width.
#include <gtest/gtest.h>

#include "platform/ui/Text.h"
#include "tests/sdl_redraw.h"

namespace zy {
namespace {

// The horizontal extent of the ink of each band of rows that holds some, top to bottom.
struct Band {
    int top, bottom, left, right;
};
std::vector<Band> inkBands(const std::vector<Uint32>& px, int w, int h, Uint32 background) {
    std::vector<Band> bands;
    bool in = false;
    for (int y = 0; y < h; ++y) {
        int left = w, right = -1;
        for (int x = 0; x < w; ++x)
            if (px[static_cast<size_t>(y * w + x)] != background) left = std::min(left, x), right = std::max(right, x);
        if (right < 0) {
            in = false;
            continue;
        }
        if (!in) bands.push_back({y, y, left, right});
        Band& b = bands.back();
        b.bottom = y, b.left = std::min(b.left, left), b.right = std::max(b.right, right);
        in = true;
    }
    return bands;
}

class TextLines : public SdlRedraw {
protected:
    std::vector<Band> draw(const char* text, float width, HAlign align) {
        rt.world().buildScene("T", [&](World& w) {
            Text* t = placed(w, "Label", {40, 500}, {width, 500})->add<Text>();
            t->fontSize = 60;
            t->color = {1, 1, 1, 1};
            t->align = align;
            t->text = text;
        });
        renderer->drawScene(rt.world());
        const std::vector<Uint32> px = pixels();
        return inkBands(px, surface->w, surface->h, px[0]);
    }
};

// The short last line of a centred question sits in the middle as the full line above it does,
// and a line broken at a space is centred without it.
TEST_F(TextLines, EachLineOfACentredTextIsCentredByItsOwnWidth) {
    for (const char* text : {"哪一個詞的意思跟高興最接近", "Check the internet connection, or ask your teacher"}) {
        const std::vector<Band> bands = draw(text, 640, HAlign::Center);
        ASSERT_GE(bands.size(), 2u) << text;
        EXPECT_GT(bands[0].right - bands[0].left, bands.back().right - bands.back().left + 100) << text << ": a short last line";
        for (const Band& b : bands)
            EXPECT_NEAR((b.left + b.right) / 2.0, 40 + 640 / 2.0, 3) << text << ": " << b.left << ".." << b.right;
    }
}

// 星期日（星期天）in a column four characters wide: the bracket goes down with what it opens, the
// closing one brings a character along, and no line ends at "（".
TEST_F(TextLines, ABracketIsNeverLeftAtALineEndNorAClosingOneAlone) {
    const std::vector<Band> bands = draw("星期日（星期天）", 4.2f * 60, HAlign::Left);
    ASSERT_EQ(bands.size(), 3u) << "星期日 / （星 / 期天）";
    const int em = 60;
    EXPECT_LT(bands[0].right - bands[0].left, 3 * em) << "three characters, without the bracket";
    EXPECT_GT(bands[1].left, 40 + em / 3) << "the second line starts with the bracket's ink on its right half";
    EXPECT_GT(bands[2].right - bands[2].left, 2 * em) << "the last line holds more than the closing bracket";
}

}  // namespace
}  // namespace zy
