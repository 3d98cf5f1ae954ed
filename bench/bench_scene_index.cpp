// Scene loading against the size of the scenes folder: a reload and a first load with the shipped
// scenes alone and with 10,000 more beside them (or one 3 MB scene), and the headless game's
// start-up to its first frame with each folder. Each pair runs in one run of this program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/Game.h"
#include "app/Options.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/services/Resources.h"
#include "platform/ui/Input.h"

using namespace zy;
namespace fs = std::filesystem;

namespace {

struct TempDirs {
    std::vector<fs::path> dirs;
    ~TempDirs() {
        std::error_code ec;
        for (auto& d : dirs) fs::remove_all(d, ec);
    }
};
TempDirs g_temp;

// A copy of the content; `extra` small scenes of their own beside the shipped ones, or one scene of
// about 3 MB when `extra` is -1, or 10,000 in a subfolder when it is -2.
fs::path contentWith(int extra) {
    static std::map<int, fs::path> made;
    if (auto it = made.find(extra); it != made.end()) return it->second;
    fs::path d = fs::temp_directory_path() / ("ziyou_bench_index_" + std::to_string(::getpid()) + "_" + std::to_string(extra));
    fs::remove_all(d);
    fs::create_directories(d);
    g_temp.dirs.push_back(d);
    fs::copy(ZIYOU_CONTENT_DIR, d / "content", fs::copy_options::recursive);
    const fs::path scenes = d / "content" / "scenes";
    if (extra == -1) {
        std::ofstream big(scenes / "ZZ_Big.scene.yaml");
        big << "objects:\n";
        for (int i = 0; big.tellp() < (3 << 20); ++i)
            big << "  - name: Object" << i << "\n    position: [" << i % 700 << ", " << i % 1200 << "]\n";
    }
    // -2: 10,000 in a subfolder, which has the folder listed once.
    const fs::path at = extra == -2 ? scenes / "generated" : scenes;
    if (extra == -2) fs::create_directories(at);
    for (int i = 0; i < (extra == -2 ? 10000 : extra); ++i) {
        std::ofstream(at / ("Gen" + std::to_string(i) + ".scene.yaml"))
            << "# generated\nobjects:\n  - name: Canvas\n    rect: {anchor: stretch}\n    children:\n"
               "      - name: Title\n        rect: {anchor: top, size: [600, 120]}\n"
               "        components: {Text: {text: \"Level "
            << i << "\", fontSize: 48}}\n";
    }
    return made[extra] = d / "content";
}

void setUp(Runtime& rt, const fs::path& content) {
    Log::setStderr(false);
    rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
    rt.use<Resources>().setRoot(content);
    installInput(rt);
}

int sceneFiles(const fs::path& content) {
    int n = 0;
    for (auto& e : fs::recursive_directory_iterator(content / "scenes")) n += e.path().string().ends_with(".scene.yaml");
    return n;
}

void BM_ReloadWithSceneFiles(benchmark::State& state, const char* scene) {
    const fs::path content = contentWith(static_cast<int>(state.range(0)));
    Runtime rt;
    setUp(rt, content);
    SceneFileSource scenes(content);
    rt.world().setSceneSource(&scenes);
    if (!rt.world().loadSceneNow(scene)) state.SkipWithError("the scene does not load");
    for (auto _ : state) benchmark::DoNotOptimize(rt.world().loadSceneNow(scene));
    state.counters["objects"] = static_cast<double>(rt.world().allObjects().size());
    state.counters["scene_files"] = sceneFiles(content);
    state.counters["parses"] = scenes.fileParses();
}
BENCHMARK_CAPTURE(BM_ReloadWithSceneFiles, LX_StartMenu, "LX_StartMenu")->Arg(0)->Arg(10000)->Arg(-2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReloadWithSceneFiles, LX_Game1, "LX_Game1")->Arg(0)->Arg(10000)->Arg(-2)->Unit(benchmark::kMillisecond);

// -1: one 3 MB scene beside the others; -2: 10,000 scenes in a subfolder.
void BM_FirstLoadOfLevel(benchmark::State& state) {
    const fs::path content = contentWith(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Runtime rt;
        setUp(rt, content);
        SceneFileSource scenes(content);
        rt.world().setSceneSource(&scenes);
        benchmark::DoNotOptimize(rt.world().loadSceneNow("LX_Game1"));
    }
    state.counters["scene_files"] = sceneFiles(content);
}
BENCHMARK(BM_FirstLoadOfLevel)->Arg(0)->Arg(-1)->Arg(10000)->Arg(-2)->Unit(benchmark::kMillisecond);

// The headless game from its start to the end of its first frame of the start menu.
void BM_StartUpHeadless(benchmark::State& state) {
    const fs::path content = contentWith(static_cast<int>(state.range(0)));
    const fs::path run = content.parent_path();
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Options o;
    o.headless = true;
    o.frames = 1;
    o.contentDir = content.string();
    o.prefsFile = (run / "prefs.sqlite").string();
    o.logFile = (run / "ziyou.log").string();
    for (auto _ : state)
        if (runApp(o) != 0) state.SkipWithError("the game did not start");
    state.counters["scene_files"] = sceneFiles(content);
}
BENCHMARK(BM_StartUpHeadless)->Arg(0)->Arg(10000)->Arg(-2)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
