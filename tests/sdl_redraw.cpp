// The renderer keeps the last frame and draws again only what changed. What must hold: the pixels
// are those of a whole redraw.
#include "tests/sdl_redraw.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace zy {
namespace {

// Draws each change into the kept frame, copies the result, then compares it with a redraw from
// nothing. The cases run in order on one scene and their changes add up: the sliced frame is still
// tinted and mirrored when it is turned, and the card can be shown again only because the case
// before hid it. As whole() leaves a complete frame behind, the next case starts from a freshly
// drawn one.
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
        // Turned by 20 degrees, the picture covers ground outside its unrotated rect, which the
        // redrawn area has to include.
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
        // Translucent and created last, it spans x 50..670 and y 600..1100, over the card, the
        // label and the pie. A change under it comes out right only if the layers there are
        // blended again from the background up, once each.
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
        // Has to be copied before whole() overwrites the surface.
        std::vector<Uint32> partial = pixels();
        EXPECT_EQ(differing(partial, whole()), 0);
    }
}

// Paints marks straight into the surface behind the renderer's back; a mark that survives the next
// draw shows that its spot was left alone. The label covers x 100..400 and rows 180..280, so the
// mark at (600, 200) would also catch a redraw of the full width of those rows.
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
    // A colour found nowhere in the scene, so that a whole redraw changes the pixel under each
    // mark and the count below can be exact.
    for (auto& p : far) pixel(p[0], p[1]) = 0xff00ff00u;
    label->text = "第二關";
    renderer->drawScene(rt.world());
    for (auto& p : far) EXPECT_EQ(pixel(p[0], p[1]), 0xff00ff00u) << p[0] << "," << p[1];
    std::vector<Uint32> partial = pixels();
    // Paints over the marks as well, so the earlier copy should differ in four pixels, one for
    // each mark.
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
        // Widens the borders of 9 and 6 to 15.3 and 10.2, so the seams between the slices fall
        // between whole pixels, where a partial redraw must still sample as a whole one does.
        board->borderScale = 1.7f;
        // At 0.9 opacity the background shows through, so blending the board twice over the same
        // spot would change its colour.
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
    // pixel() returns a reference, so the value is copied before the spot is overwritten.
    const Uint32 drawn = pixel(360, 640);
    pixel(360, 640) = 0xff00ff00u;  // an output that lost what was drawn on it
    renderer->drawScene(rt.world());
    // The scene is the same as in the draw before, yet the frame counts as changed; with a kept
    // output it would not.
    EXPECT_TRUE(renderer->changed());
    EXPECT_EQ(pixel(360, 640), drawn);
}

}  // namespace
}  // namespace zy
