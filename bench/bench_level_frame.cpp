// A whole frame of the first picture level as a player sees it: the runtime's frame and drawing it
// with the SDL renderer in software, at the size of a phone's screen (1080 x 1920) and at the
// reference size. The desktop's side of what test-web measures in the browser (WebGL there).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "SoftwareOutput.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/ui/Input.h"

using namespace zy;

namespace {

void BM_FrameOfLX_Game1Drawn(benchmark::State& state) {
    Log::setStderr(false);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    SoftwareOutput out(w, h);
    {
        Runtime rt;
        rt.use<Random>().seed(3);
        rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
        rt.use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
        installInput(rt);
        SceneFileSource scenes(ZIYOU_CONTENT_DIR);
        rt.world().setSceneSource(&scenes);
        auto renderer = std::make_unique<SdlRenderer>(out.renderer);
        renderer->setOutputFormat(out.surface->format->format);
        rt.addHook(Runtime::Phase::Draw, [&] { renderer->drawScene(rt.world()); });
        rt.world().loadSceneNow("LX_Game1");
        for (int i = 0; i < 60; ++i) rt.frame(1 / 60.f);  // the cards are dealt and the pictures cached
        for (auto _ : state) rt.frame(1 / 60.f);
    }
}
BENCHMARK(BM_FrameOfLX_Game1Drawn)->Args({1080, 1920})->Args({720, 1280})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
