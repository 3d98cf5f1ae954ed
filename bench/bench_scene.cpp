// Cost of loading designer scenes: the first load of a level (files parsed) and later loads (parsed
// files cached), then a whole frame of the loaded level.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/AllocationCounter.h"
#include "platform/core/Log.h"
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

// A copy of the content with hostile files beside the scenes: each costs a bounded parse (once per
// source) and no other scene more than that.
std::filesystem::path hostileContent() {
    namespace fs = std::filesystem;
    struct Removed {
        fs::path path;
        ~Removed() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static const Removed dir{[] {
        fs::path d = fs::temp_directory_path() / ("ziyou_bench_hostile_" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        fs::copy(ZIYOU_CONTENT_DIR, d / "content", fs::copy_options::recursive);
        const fs::path scenes = d / "content" / "scenes";
        const size_t big = (8u << 20) - 64;
        std::ofstream(scenes / "Comma.scene.yaml") << ",";
        std::ofstream(scenes / "Scalar.scene.yaml") << "objects: " << std::string(big, 'a') << "\n";
        std::ofstream(scenes / "Comment.scene.yaml") << "# " << std::string(big, 'c') << "\n";
        {
            std::ofstream lines(scenes / "Lines.scene.yaml");
            for (size_t n = 0; n < big; n += 8) lines << "k" << n % 100000 << ": b\n";
        }
        std::ofstream(scenes / "Deep.scene.yaml") << "objects: " << std::string(big / 2, '[') << std::string(big / 2, ']');
        // A flow list inside a hundred others: the parser would keep its millions of tokens.
        {
            std::ofstream flow(scenes / "Flow.scene.yaml");
            flow << "objects: " << std::string(100, '[');
            for (size_t n = 0; n + 3 < big - 200; n += 3) flow << "x, ";
            flow << std::string(100, ']') << "\n";
        }
        std::ofstream(scenes / "Huge.scene.yaml") << "objects: []\n";
        fs::resize_file(scenes / "Huge.scene.yaml", 64u << 20);
        return d;
    }()};
    return dir.path / "content";
}

void BM_LoadLevelBesideHostileFiles(benchmark::State& state) {
    const std::filesystem::path content = hostileContent();
    for (auto _ : state) {
        Runtime rt;
        setUp(rt);
        SceneFileSource scenes(content);
        rt.world().setSceneSource(&scenes);
        benchmark::DoNotOptimize(rt.world().loadSceneNow("LX_Game1"));
    }
}
BENCHMARK(BM_LoadLevelBesideHostileFiles)->Unit(benchmark::kMillisecond);

// Refused, at a cost bounded by the file's size alone (once 3.7 s and 840 MB).
void BM_LoadANestedFlowScene(benchmark::State& state) {
    const std::filesystem::path content = hostileContent();
    LogCapture quiet;
    for (auto _ : state) {
        Runtime rt;
        setUp(rt);
        SceneFileSource scenes(content);
        rt.world().setSceneSource(&scenes);
        if (rt.world().loadSceneNow("Flow")) state.SkipWithError("the scene loaded");
    }
}
BENCHMARK(BM_LoadANestedFlowScene)->Unit(benchmark::kMillisecond);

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

// The start menu with its settings and about panels and its back handler; the argument 1 releases
// the back key every frame (over the open about panel, which takes it), so that the search for the
// frontmost handler is counted too.
void BM_FrameOfTheStartMenu(benchmark::State& state) {
    Runtime rt;
    setUp(rt);
    SceneFileSource scenes(ZIYOU_CONTENT_DIR);
    rt.world().setSceneSource(&scenes);
    rt.world().loadSceneNow("LX_StartMenu");
    for (int i = 0; i < 10; ++i) rt.frame(1 / 60.f);
    const bool back = state.range(0) != 0;
    SceneObject* about = rt.world().find("Canvas/AboutPanel");
    // The panel takes the key; keep it open so that no frame closes it.
    if (about && back) about->setActive(true);
    Input& in = rt.use<Input>();
    long before = g_allocations.load(), frames = 0;
    for (auto _ : state) {
        if (back) {
            in.pressKey(Input::kEscape);
            in.releaseKey(Input::kEscape);
        }
        rt.frame(1 / 60.f);
        if (back && about) about->setActive(true);
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load() - before) / frames;
}
BENCHMARK(BM_FrameOfTheStartMenu)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
