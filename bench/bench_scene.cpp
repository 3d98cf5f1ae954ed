// Cost of loading designer scenes: the first load of a level (files parsed) and later loads (parsed
// files cached), then a whole frame of the loaded level.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/services/Resources.h"
#include "platform/ui/Input.h"

using namespace zy;

namespace {

void setUp(Runtime& rt) {
    Log::setStderr(false);
    rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
    rt.use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
    installInput(rt);
}

void BM_LoadLevelFirstTime(benchmark::State& state) {
    for (auto _ : state) {
        Runtime rt;
        setUp(rt);
        SceneFileSource scenes(ZIYOU_CONTENT_DIR);
        rt.world().setSceneSource(&scenes);
        benchmark::DoNotOptimize(rt.world().loadSceneNow("LX_Game1"));
    }
}
BENCHMARK(BM_LoadLevelFirstTime)->Unit(benchmark::kMillisecond);

void BM_ReloadLevel(benchmark::State& state) {
    Runtime rt;
    setUp(rt);
    SceneFileSource scenes(ZIYOU_CONTENT_DIR);
    rt.world().setSceneSource(&scenes);
    rt.world().loadSceneNow("LX_Game1");
    for (auto _ : state) benchmark::DoNotOptimize(rt.world().loadSceneNow("LX_Game1"));
    state.counters["objects"] = static_cast<double>(rt.world().allObjects().size());
    state.counters["parses"] = scenes.fileParses();
}
BENCHMARK(BM_ReloadLevel)->Unit(benchmark::kMillisecond);

void BM_FrameOfALevel(benchmark::State& state) {
    Runtime rt;
    setUp(rt);
    SceneFileSource scenes(ZIYOU_CONTENT_DIR);
    rt.world().setSceneSource(&scenes);
    rt.world().loadSceneNow("LX_Game1");
    for (int i = 0; i < 10; ++i) rt.frame(1 / 60.f);
    long before = g_allocations.load(), frames = 0;
    for (auto _ : state) {
        rt.frame(1 / 60.f);
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load() - before) / frames;
}
BENCHMARK(BM_FrameOfALevel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
