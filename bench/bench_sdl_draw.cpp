// Cost of drawing a frame with the SDL renderer (the desktop's and the browser's), software
// rasterising at the reference size: the upper bound of what a frame costs when no GPU is there
// (CI, --screenshot, scripts).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "SoftwareOutput.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

using namespace zy;

// A menu-like screen: a background, `cards` tinted cards with a label each and a radial timer.
void buildScene(World& w, int cards) {
    SceneObject* bg = w.create("Background");
    bg->transform().setHasRect(true);
    bg->transform().setAnchors({0, 0}, {1, 1});
    bg->transform().setSizeDelta({0, 0});
    bg->add<Image>()->color = {0.98f, 0.96f, 0.9f, 1};
    for (int i = 0; i < cards; ++i) {
        SceneObject* card = w.create("Card" + std::to_string(i), bg);
        Transform& t = card->transform();
        t.setHasRect(true);
        t.setAnchors({0, 0}, {0, 0});
        t.setPivot({0, 0});
        t.setAnchoredPosition({20.0f + (i % 4) * 175, 100.0f + (i / 4) * 130});
        t.setSizeDelta({160, 110});
        card->add<Image>()->color = {0.2f, 0.4f + 0.02f * i, 0.6f, 1};
        SceneObject* label = w.create("Label", card);
        label->transform().setHasRect(true);
        label->transform().setAnchors({0, 0}, {1, 1});
        label->transform().setSizeDelta({0, 0});
        auto* text = label->add<Text>();
        text->text = "詞語" + std::to_string(i);
        text->color = {1, 1, 1, 1};
    }
    SceneObject* timer = w.create("Timer", bg);
    timer->transform().setHasRect(true);
    timer->transform().setSizeDelta({200, 200});
    auto* img = timer->add<Image>();
    img->fillMethod = Image::Fill::Radial;
    img->setFillAmount(0.6f);
}

// Text textures come from the cache after the first frame: this is the steady state.
void BM_DrawUnchangedScene(benchmark::State& state) {
    Runtime rt;
    rt.world().buildScene("B", [&](World& w) { buildScene(w, static_cast<int>(state.range(0))); });
    SoftwareOutput out;
    auto r = std::make_unique<SdlRenderer>(out.renderer);
    r->setOutputFormat(out.surface->format->format);
    r->drawScene(rt.world());
    for (auto _ : state) r->drawScene(rt.world());
    state.counters["objects"] = static_cast<double>(state.range(0) * 2 + 2);
    state.counters["textRenders/frame"] = benchmark::Counter(static_cast<double>(r->stats().textRenders - state.range(0)),
                                                             benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DrawUnchangedScene)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// A score label that changes every frame: one text rasterisation per frame.
void BM_DrawSceneWithChangingLabel(benchmark::State& state) {
    Runtime rt;
    Text* score = nullptr;
    rt.world().buildScene("B", [&](World& w) {
        buildScene(w, 8);
        SceneObject* o = w.create("Score");
        o->transform().setHasRect(true);
        o->transform().setSizeDelta({300, 80});
        score = o->add<Text>();
    });
    SoftwareOutput out;
    SdlRenderer r(out.renderer);
    r.setOutputFormat(out.surface->format->format);
    int n = 0;
    for (auto _ : state) {
        score->text = "分數 " + std::to_string(n++);
        r.drawScene(rt.world());
    }
}
BENCHMARK(BM_DrawSceneWithChangingLabel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
