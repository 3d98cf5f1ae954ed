// How loading, the logic frame and memory grow with the size of a scene: generated scenes of
// 100, 1,000 and 10,000 objects, rows of template cards with an image, a button, a looping
// animation and a label, laid out by grid layouts. Heap is what the load leaves allocated
// (the parsed files, the plan kept for a reload and the built scene), from the C library's own count.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/AllocationCounter.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/services/Resources.h"
#include "platform/ui/Input.h"

using namespace zy;
namespace fs = std::filesystem;

namespace {

// A full row adds 101 objects, the row itself and two for each card.
constexpr int kPerRow = 50;

// Owns the generated directory. The one instance is a static in content(), so removal happens at
// program exit, after the last benchmark has read the files.
struct Removed {
    fs::path path;
    ~Removed() {
        std::error_code ec;
        // The error_code overload reports failure through ec instead of throwing, since an
        // exception leaving a destructor would end the program.
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// Content with the scene Grow<objects>: a canvas, rows of kPerRow cards, each card two objects.
fs::path content() {
    // The lambda runs once, on the first call of content(), and later calls only build the path.
    // The process id in the name keeps runs at the same time apart, and remove_all clears what an
    // earlier process with the same id may have left.
    static const Removed dir{[] {
        fs::path d = fs::temp_directory_path() / ("ziyou_bench_growth_" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d / "content" / "scenes");
        fs::create_directories(d / "content" / "templates");
        fs::create_directories(d / "content" / "Animations");
        // The clip loops, so every card still has work in the logic frame however long the
        // benchmark runs. The template names this file by its path under content without the
        // suffix, so the two must be renamed together. Each stream here is a temporary, closed and
        // flushed at the end of its statement.
        std::ofstream(d / "content" / "Animations" / "GrowPulse.anim.yaml")
            << "length: 1\nwrap: loop\ncurves:\n  - property: scale.x\n    keys: [[0, 1], [0.5, 1.1], [1, 1]]\n"
               "  - property: alpha\n    keys: [[0, 1], [0.5, 0.8], [1, 1]]\n  - path: Label\n    property: color.r\n"
               "    keys: [[0, 0], [1, 1]]\n";
        std::ofstream(d / "content" / "templates" / "GrowCard.template.yaml")
            << "name: Card\nrect: {anchor: top-left, size: [40, 40]}\ncomponents:\n  Image: {color: \"#ffffff\"}\n"
               "  Button: {selectedColor: \"#ffe58a\"}\n"
               "  Animation: {clips: [Animations/GrowPulse], clip: Animations/GrowPulse, playAutomatically: true}\n"
               "children:\n  - name: Label\n    rect: {anchor: stretch, inset: 4}\n"
               "    components:\n      Text: {text: 字, fontSize: 20, color: \"#23313f\"}\n";
        for (int objects : {100, 1000, 10000}) {
            std::ofstream out(d / "content" / "scenes" / ("Grow" + std::to_string(objects) + ".scene.yaml"));
            out << "objects:\n  - name: Canvas\n    rect: {anchor: stretch}\n    children:\n";
            // The canvas is the first object, so counting starts at 1.
            int made = 1, row = 0;
            while (made < objects) {
                // Rows are 44 apart, a 40 cell and a 4 gap, going down: row 2 sits at -88.
                out << "      - name: Row" << row << "\n        rect: {anchor: top-stretch, pivot: top, position: [0, "
                    << -row * 44 << "], size: [0, 44]}\n"
                    << "        components: {GridLayout: {cellSize: [40, 40], spacing: [4, 4]}}\n        children:\n";
                ++made;
                // A card is added only if both its objects fit. For 100 the single row stops at 49
                // cards: 1 + 1 + 98 = 100.
                for (int c = 0; c < kPerRow && made + 2 <= objects; ++c, made += 2)
                    out << "          - {use: GrowCard, name: Card" << c << "}\n";
                ++row;
                // Stops before a row that could hold no card. For 1000, nine full rows give 910,
                // then a row and 44 cards give 999; without the break an empty row would follow.
                if (made + 2 > objects) break;
            }
        }
        return d;
    }()};
    return dir.path / "content";
}

void setUp(Runtime& rt) {
    Log::setStderr(false);
    rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
    rt.use<Resources>().setRoot(content());
    installInput(rt);
}

// The argument must be one of the sizes content() generates, or there is no such scene to load.
std::string sceneOf(const benchmark::State& state) { return "Grow" + std::to_string(state.range(0)); }

// A fresh source: the files are read and parsed too.
void BM_GrowthFirstLoad(benchmark::State& state) {
    const std::string name = sceneOf(state);
    size_t objects = 0;
    double heap = 0;
    for (auto _ : state) {
        // Taken before the runtime exists, so the difference also holds the runtime and its
        // services, which weigh more per object in the small scene.
        const size_t before = mallinfo2().uordblks;
        {
            Runtime rt;
            setUp(rt);
            SceneFileSource scenes(content());
            rt.world().setSceneSource(&scenes);
            if (!rt.world().loadSceneNow(name)) state.SkipWithError("the scene does not load");
            objects = rt.world().allObjects().size();
            heap = static_cast<double>(mallinfo2().uordblks - before);
            // The pause must come before the closing brace, where the scene source and the runtime
            // are destroyed, and the resume after it.
            state.PauseTiming();  // tearing down is not loading
        }
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["heap_bytes"] = heap;
    state.counters["heap_per_object"] = heap / static_cast<double>(objects);
    // The inverted rate is time / (iterations × objects × 1e-6), which is microseconds per object:
    // 1000 objects loaded in 2 ms give 2.
    state.counters["us_per_object"] =
        benchmark::Counter(static_cast<double>(objects) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GrowthFirstLoad)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The files parsed before: a restart of the level.
void BM_GrowthReload(benchmark::State& state) {
    const std::string name = sceneOf(state);
    Runtime rt;
    setUp(rt);
    SceneFileSource scenes(content());
    rt.world().setSceneSource(&scenes);
    if (!rt.world().loadSceneNow(name)) state.SkipWithError("the scene does not load");
    // Read after the untimed first load, so parses_per_load is 0 when reloads parse no file again.
    const int parsed = scenes.fileParses();
    for (auto _ : state) benchmark::DoNotOptimize(rt.world().loadSceneNow(name));
    const double objects = static_cast<double>(rt.world().allObjects().size());
    state.counters["objects"] = objects;
    state.counters["parses_per_load"] = static_cast<double>(scenes.fileParses() - parsed) / static_cast<double>(state.iterations());
    state.counters["us_per_object"] =
        benchmark::Counter(objects * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GrowthReload)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The logic frame with every card's animation playing.
void BM_GrowthLogicFrame(benchmark::State& state) {
    const std::string name = sceneOf(state);
    Runtime rt;
    setUp(rt);
    SceneFileSource scenes(content());
    rt.world().setSceneSource(&scenes);
    if (!rt.world().loadSceneNow(name)) state.SkipWithError("the scene does not load");
    // Work done only in the first frames after a load stays out of the timing and the allocation
    // count.
    for (int i = 0; i < 10; ++i) rt.frame(1 / 60.f);
    long frames = 0, allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();  // the frame's own, not the harness's
        // No drawing hook is added in this benchmark, so the frame has no renderer's cost in it.
        rt.frame(1 / 60.f);
        allocations += g_allocations.load() - before;
        ++frames;
    }
    const double objects = static_cast<double>(rt.world().allObjects().size());
    state.counters["objects"] = objects;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    // As in the load benchmarks but scaled to nanoseconds: 10,000 objects in a 1 ms frame give
    // 100.
    state.counters["ns_per_object"] =
        benchmark::Counter(objects * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GrowthLogicFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
