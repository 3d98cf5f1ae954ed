// What rounded, sliced cards cost over flat ones: a board of 16 cards drawn with the software
// renderer at the reference size, once as plain rects and once as nine-slice sprites (turned or not).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "SoftwareOutput.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/core/Runtime.h"
#include "platform/services/Assets.h"
#include "platform/ui/Image.h"

namespace {

using namespace zy;

// The values double as benchmark arguments: BM_DrawBoard casts state.range(0) back to Look, so
// each one registered below must be an enumerator.
enum Look { Flat, Sliced, SlicedTurned };

// Lays the cards out in four columns by index: card 5 is column 1, row 1, so its position is (275,
// 470). The pitch of 170 against a size of 150 leaves 20 between unturned neighbours.
void buildBoard(World& w, Look look) {
    auto card = std::make_shared<Sprite>();
    card->name = "Card";
    card->path = std::string(ZIYOU_CONTENT_DIR) + "/Shapes/Card.svg";
    card->width = card->height = 128;
    for (int i = 0; i < 16; ++i) {
        SceneObject* o = w.create("Card" + std::to_string(i));
        Transform& t = o->transform();
        t.setHasRect(true);
        t.setAnchors({0, 0}, {0, 0});
        t.setAnchoredPosition({105.0f + (i % 4) * 170, 300.0f + (i / 4) * 170});
        t.setSizeDelta({150, 150});
        if (look == SlicedTurned) t.setLocalRotation({0, 0, 6});
        auto* img = o->add<Image>();
        // A flat card keeps an Image without a sprite; the other looks share one Sprite object
        // across the board.
        if (look != Flat) {
            img->sprite = card;
            img->border = {40, 44, 40, 36};
            img->borderScale = 0.5f;
        }
    }
}

void BM_DrawBoard(benchmark::State& state) {
    Runtime rt;
    rt.world().buildScene("B", [&](World& w) { buildBoard(w, static_cast<Look>(state.range(0))); });
    SoftwareOutput out;
    // Declared after out, so it is destroyed first, while out still exists.
    SdlRenderer r(out.renderer);
    r.setOutputFormat(out.surface->format->format);
    // Drawn once before timing, so that first-draw work stays out of the measured loop.
    r.drawScene(rt.world());
    for (auto _ : state) r.drawScene(rt.world());
    state.SetLabel(state.range(0) == Flat ? "flat" : state.range(0) == Sliced ? "sliced" : "sliced, turned");
}
BENCHMARK(BM_DrawBoard)->Arg(Flat)->Arg(Sliced)->Arg(SlicedTurned)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
