// Heap allocations of the game logic per frame in every shipped scene: the runtime's frame without
// drawing, counted by the allocator over seconds of play. Each scene first runs untouched (timers,
// count-downs, looping animations), then is played by clicks on its buttons at random (letters that
// swap, cards, answers, panels), every click followed by frames in which what it started plays out
// (swaps, count-ups, animations). A frame that applies a click is counted apart: what it starts
// (a routine, a new board) is the click's, not the frame's.
//
//   bench_scene_logic [SCENE...]      every scene when none is named
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"
#include "platform/ui/Pointer.h"

using namespace zy;

// For a debugger (with ZIYOU_TRACE_ALLOCATIONS set): a breakpoint on malloc with the condition
// zy_tracing == 1 stops in measured frames without input, == 2 in frames that apply a click.
extern "C" {
volatile int zy_tracing = 0;
}

namespace {

constexpr float kFrame = 1 / 60.f;
constexpr int kWarmUp = 120, kIdle = 300, kPlay = 900, kClickEvery = 15;

double nowSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Buttons that leave the scene (or the game) are not pressed: the play stays in its scene.
bool staysInScene(const Button& b) {
    for (const Binding& on : b.onClick)
        for (const char* leaving : {"Load", "Restart", "Exit", "Quit", "URL"})
            if (on.op.find(leaving) != std::string::npos) return false;
    return true;
}

std::vector<SceneObject*> pressable(World& world) {
    std::vector<SceneObject*> out;
    world.walk([&](SceneObject& o) {
        Button* b = o.get<Button>();
        if (!b || !b->interactable || !b->activeAndEnabled() || !staysInScene(*b)) return false;
        Vec2 centre = o.transform().worldRect().center();
        SceneObject* hit = hitTest(world, centre);
        if (hit && (hit == &o || hit->isDescendantOf(&o))) out.push_back(&o);
        return false;
    });
    return out;
}

struct Tally {
    long frames = 0, allocs = 0, allocFrames = 0, most = 0, run = 0, longestRun = 0;
    double seconds = 0;
    void add(long n, double s) {
        ++frames;
        run = n > 0 ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
        allocs += n;
        allocFrames += n > 0;
        most = std::max(most, n);
        seconds += s;
    }
};

bool g_trace = false;

long frame(Runtime& rt, Tally& t, int traced = 1) {
    long before = g_allocations.load();
    double start = nowSeconds();
    zy_tracing = g_trace ? traced : 0;
    rt.frame(kFrame);
    zy_tracing = 0;
    double took = nowSeconds() - start;
    long n = g_allocations.load() - before;
    t.add(n, took);
    return n;
}

void play(const std::string& name, const std::filesystem::path& content) {
    Runtime rt;
    rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
    rt.use<Resources>().setRoot(content);
    rt.use<Random>().seed(7);
    installInput(rt);
    SceneFileSource scenes(content);
    rt.world().setSceneSource(&scenes);
    if (!rt.world().loadSceneNow(name)) {
        std::printf("%-24s does not load\n", name.c_str());
        return;
    }
    Tally warm, idle, played, clicks;
    for (int i = 0; i < kWarmUp; ++i) frame(rt, warm, 0);
    for (int i = 0; i < kIdle; ++i) frame(rt, idle);
    Input& input = rt.use<Input>();
    Random& random = rt.use<Random>();
    for (int i = 0; i < kPlay && rt.world().activeSceneName() == name && !rt.quitRequested(); ++i) {
        if (i % kClickEvery == 0) {
            std::vector<SceneObject*> buttons = pressable(rt.world());
            if (!buttons.empty()) {
                SceneObject* o = buttons[static_cast<size_t>(random.range(0, static_cast<int>(buttons.size())))];
                input.pressPointer(o->transform().worldRect().center());
                input.releaseMouse(0);
                frame(rt, clicks, 2);
                continue;
            }
        }
        frame(rt, played);
    }
    auto per = [](const Tally& t) { return t.frames ? static_cast<double>(t.allocs) / static_cast<double>(t.frames) : 0.0; };
    std::printf("%-22s | %5ld %6.2f %5ld | %5ld %6.2f %5ld %4ld %5ld | %5ld %6.1f | %6.1f\n", name.c_str(), idle.frames, per(idle),
                idle.allocFrames, played.frames, per(played), played.allocFrames, played.longestRun, played.most, clicks.frames,
                per(clicks), 1e6 * (idle.seconds + played.seconds) / static_cast<double>(std::max(1L, idle.frames + played.frames)));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Log::setStderr(false);
    g_trace = std::getenv("ZIYOU_TRACE_ALLOCATIONS") != nullptr;
    const std::filesystem::path content = ZIYOU_CONTENT_DIR;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) names.push_back(argv[i]);
    if (names.empty()) names = SceneFileSource(content).sceneNames();
    std::printf("heap allocations per logic frame (the runtime's frame, no drawing), after %d frames of warm-up\n"
                "idle: untouched; play: frames between clicks (run: most allocating frames in a row, most: in one frame);\n"
                "click: the frames that apply a click\n\n",
                kWarmUp);
    std::printf("%-22s | %5s %6s %5s | %5s %6s %5s %4s %5s | %5s %6s | %6s\n", "", "idle", "", "", "play", "", "", "", "",
                "click", "", "us per");
    std::printf("%-22s | %5s %6s %5s | %5s %6s %5s %4s %5s | %5s %6s | %6s\n", "scene", "frames", "per f", "alloc", "frames",
                "per f", "alloc", "run", "most", "frames", "per", "frame");
    for (const std::string& n : names) play(n, content);
}
