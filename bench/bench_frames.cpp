// Every shipped scene played for several seconds through whole frames, drawn by the SDL
// renderer in software at 720 × 1280: time per frame (logic and drawing), the cost of an unchanged
// frame and of one changed label, and heap allocations per frame, split into logic and drawing.
//
//   bench_frames [--seconds S] [--scene NAME]... [--png DIR] [--verbose] [--whole] [--plain] [--slow MS]
//                [--trace-allocations]
//
// Game scenes get a tap at a random point every few frames (fixed seed), which starts games,
// selects and swaps, and scores; menus are left to their own animations. Frames in which a scene
// loads are not counted. --whole draws every frame whole (the cost of a frame on an output that
// is not kept, and of the frames in which everything changes). --plain leaves tinted and scaled
// copies and translucent fills to SDL as they come, without the copies made for them (the cost
// before those). --slow MS lists every frame drawn slower than MS with what it drew, warm-up
// frames included. --trace-allocations prints a backtrace of every allocation the game's logic
// makes in a counted frame.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "app/Game.h"
#include "app/Script.h"
#include "SoftwareOutput.h"
#include "platform/backends/sdl/MixerAudioOut.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Runtime.h"
#include "platform/services/AudioOut.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"

namespace {

using namespace zy;
using Clock = std::chrono::steady_clock;
bool g_full = false;  // every frame drawn whole, as when the output is not kept
bool g_plain = false;  // tinted and scaled copies and translucent fills left to SDL as they come
double g_slowMs = 0;
bool g_traceLogic = false;  // --trace-allocations: where the game's logic allocates in counted frames  // frames drawn slower than this are listed with what they drew

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct Series {
    double sum = 0, max = 0;
    long n = 0;
    void add(double v) {
        sum += v;
        max = std::max(max, v);
        ++n;
    }
    double mean() const { return n ? sum / static_cast<double>(n) : 0; }
};

struct Result {
    std::string scene;
    Series frame, logic, draw, allocLogic, allocDraw;
    Series allocDrawKnown;  // drawing allocations in frames that drew only texts and pictures drawn before
    Series frameKnown;  // and the time of those frames
    double unchangedMs = 0, labelMs = 0, labelArea = 0;
    std::string labelPath;
    SdlRenderer::Stats whole;  // of a frame drawn whole
    int loads = 0;
};

// The median of a few draws of the same world: the cost of a frame in which nothing changed.
double drawMs(SdlRenderer& r, World& w, int times) {
    std::vector<double> v;
    for (int i = 0; i < times; ++i) {
        auto t = Clock::now();
        r.drawScene(w);
        v.push_back(msSince(t));
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Result play(const std::filesystem::path& root, const std::string& scene, double seconds, const std::string& pngDir) {
    Result res;
    res.scene = scene;
    Runtime rt;
    rt.use<Random>().seed(7);
    rt.use<Resources>().setRoot(root);
    // The game's own mixer (on SDL's dummy device unless told otherwise), not a recording double
    // whose log grows with every sound.
    rt.setService<AudioOut>(std::make_shared<MixerAudioOut>());
    installInput(rt);
    SceneFileSource scenes(root);
    rt.world().setSceneSource(&scenes);
    SoftwareOutput out;
    SdlRenderer renderer(out.renderer);
    renderer.setOutputFormat(out.surface->format->format);
    renderer.setMakesCopies(!g_plain);

    bool measuring = false;
    double drawTime = 0;
    long drawAllocs = 0;
    bool rasterised = false;  // the frame rendered a text or decoded a picture it had not drawn before
    rt.addHook(Runtime::Phase::Draw, [&] {
        bool tracing = g_traceAllocations;
        g_traceAllocations = false;
        struct Resume {
            bool on;
            ~Resume() { g_traceAllocations = on; }
        } resume{tracing};
        if (g_full) renderer.invalidate();
        long a = g_allocations;
        SdlRenderer::Stats before = renderer.stats();
        auto t = Clock::now();
        renderer.drawScene(rt.world());
        drawTime = msSince(t);
        drawAllocs = g_allocations - a;
        SdlRenderer::Stats after = renderer.stats();
        if (g_slowMs > 0 && drawTime > g_slowMs)
            std::fprintf(stderr, "  %.2f ms: opaque fills %.3f, blended fills %.3f, copies %.3f, tinted copies %.3f, turned %.3f Mpx; "
                         "%llu copies made, %llu texts and %llu pictures rasterised\n",
                         drawTime, after.opaqueFillPixels * 1e-6, after.blendedFillPixels * 1e-6, after.copyPixels * 1e-6,
                         after.tintedCopyPixels * 1e-6, after.otherPixels * 1e-6, static_cast<unsigned long long>(after.bakes - before.bakes),
                         static_cast<unsigned long long>(after.textRenders - before.textRenders),
                         static_cast<unsigned long long>(after.spriteLoads - before.spriteLoads));
        rasterised = after.textRenders != before.textRenders || after.spriteLoads != before.spriteLoads;
    });
    if (!rt.world().loadSceneNow(scene)) {
        std::fprintf(stderr, "%s: cannot be loaded\n", scene.c_str());
        return res;
    }
    const bool game = scene.find("Game") != std::string::npos;
    if (game) {
        // Past the start panel, into play.
        auto script = [&](const std::string& text) {
            ScriptRunner runner(rt);
            std::ostringstream quiet;
            runner.setOutput(quiet);
            std::string error;
            if (runner.loadText(text, "start", &error)) runner.run();
        };
        script("frames 20\n");
        for (const char* path : {"StartPanel/Box/Start", "StartPanel/Start"})
            if (rt.world().find(path)) script(std::string("click ") + path + "\n");
    }
    std::mt19937 taps(11);
    std::uniform_real_distribution<float> x(40, 680), y(250, 1000);  // clear of the bars of buttons at the top
    const int warm = 60, frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < warm + frames && !rt.quitRequested(); ++i) {
        if (game && i % 9 == 0) {
            Input& in = rt.use<Input>();
            in.pressPointer({x(taps), y(taps)});
            in.releaseMouse(0);
        }
        measuring = i >= warm;
        std::string before = rt.world().activeSceneName();
        long a = g_allocations;
        auto t = Clock::now();
        g_traceAllocations = measuring && g_traceLogic;
        rt.frame(1.0f / 60);
        g_traceAllocations = false;
        double total = msSince(t);
        long allocs = g_allocations - a;
        if (rt.world().activeSceneName() != before) {
            ++res.loads;
            continue;
        }
        if (!measuring) continue;
        res.frame.add(total);
        res.draw.add(drawTime);
        res.logic.add(total - drawTime);
        res.allocDraw.add(static_cast<double>(drawAllocs));
        if (!rasterised) res.allocDrawKnown.add(static_cast<double>(drawAllocs));
        if (!rasterised) res.frameKnown.add(total);
        res.allocLogic.add(static_cast<double>(allocs - drawAllocs));
        if (g_traceLogic && allocs - drawAllocs > 0) std::fprintf(stderr, "=== frame %d: %ld allocations\n", i, allocs - drawAllocs);
    }
    res.unchangedMs = drawMs(renderer, rt.world(), 15);
    renderer.invalidate();
    renderer.drawScene(rt.world());
    res.whole = renderer.stats();
    if (!pngDir.empty()) renderer.writePng(std::filesystem::path(pngDir) / (scene + ".png"));

    // The smallest label shown, changing between two texts both drawn before: what a changed label
    // costs (a score, a timer).
    Text* label = nullptr;
    float smallest = 1e30f;
    rt.world().walk([&](SceneObject& o) {
        for (auto& c : o.components())
            if (auto* t = dynamic_cast<Text*>(c.get()); t && !t->text.empty() && t->activeAndEnabled() && t->color.a > 0) {
                Rect r = o.transform().rect();
                if (r.w * r.h > 0 && r.w * r.h < smallest) smallest = r.w * r.h, label = t;
            }
        return false;
    });
    if (label) {
        std::string a = label->text, b = a + "1";
        Rect r = label->object().transform().rect();
        res.labelArea = r.w * r.h;
        label->text = b;
        renderer.drawScene(rt.world());
        label->text = a;
        renderer.drawScene(rt.world());
        Series s;
        for (int i = 0; i < 10; ++i) {
            label->text = i % 2 ? a : b;
            auto t = Clock::now();
            renderer.drawScene(rt.world());
            s.add(msSince(t));
        }
        res.labelMs = s.mean();
        res.labelPath = label->object().path();
        label->text = a;
    }
    rt.shutdown();
    return res;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    double seconds = 5;
    std::vector<std::string> only;
    std::string pngDir;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--scene") && i + 1 < argc) only.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--png") && i + 1 < argc) pngDir = argv[++i];
        else if (!std::strcmp(argv[i], "--verbose")) verbose = true;
        else if (!std::strcmp(argv[i], "--whole")) g_full = true;
        else if (!std::strcmp(argv[i], "--plain")) g_plain = true;
        else if (!std::strcmp(argv[i], "--slow") && i + 1 < argc) g_slowMs = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--trace-allocations")) g_traceLogic = true;
        else {
            std::fprintf(stderr, "usage: bench_frames [--seconds S] [--scene NAME]... [--png DIR] [--verbose] [--whole] [--plain] [--slow MS] [--trace-allocations]\n");
            return 2;
        }
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_Init(SDL_INIT_VIDEO);
    std::filesystem::path root = zy::contentRoot(zy::Options{});
    std::vector<std::string> names = only;
    if (names.empty()) {
        for (auto& e : std::filesystem::directory_iterator(root / "scenes")) {
            std::string f = e.path().filename().string();
            const std::string ext = ".scene.yaml";
            if (f.size() <= ext.size() || f.compare(f.size() - ext.size(), ext.size(), ext) != 0) continue;
            std::string n = f.substr(0, f.size() - ext.size());
            if (n.size() >= 4 && n.compare(n.size() - 4, 4, "Base") == 0) continue;  // bases are not played
            names.push_back(n);
        }
        std::sort(names.begin(), names.end());
    }
    std::printf("%-22s %7s %7s %7s %7s %7s %7s %9s %9s %9s %9s %9s %9s %7s\n", "scene (720x1280, sw)", "frame", "max", "logic",
                "draw", "drawmax", "same", "label", "allocL", "allocLmax", "allocD", "allocDmax", "allocD0", "max0");
    std::printf("%-22s %7s %7s %7s %7s %7s %7s %9s %9s %9s %9s %9s %9s %7s\n", "", "ms", "ms", "ms", "ms", "ms", "ms", "ms",
                "/frame", "", "/frame", "", "max", "ms");
    Series worstFrame;
    for (const auto& n : names) {
        Result r = play(root, n, seconds, pngDir);
        if (!r.frame.n) continue;
        std::printf("%-22s %7.2f %7.2f %7.2f %7.2f %7.2f %7.3f %9.3f %9.2f %9.0f %9.2f %9.0f %9.0f %7.2f%s\n", r.scene.c_str(),
                    r.frame.mean(), r.frame.max, r.logic.mean(), r.draw.mean(), r.draw.max, r.unchangedMs, r.labelMs,
                    r.allocLogic.mean(), r.allocLogic.max, r.allocDraw.mean(), r.allocDraw.max, r.allocDrawKnown.max,
                    r.frameKnown.max, r.loads ? "  (scene changed)" : "");
        if (verbose) {
            const auto& w = r.whole;
            const double mp = 1e-6;
            std::printf("%22s label %s, %.0f px²; a whole frame draws (Mpx): opaque fills %.2f, blended fills %.2f, "
                        "copies %.2f, tinted copies %.2f, turned/geometry %.2f\n",
                        "", r.labelPath.c_str(), r.labelArea, w.opaqueFillPixels * mp, w.blendedFillPixels * mp,
                        w.copyPixels * mp, w.tintedCopyPixels * mp, w.otherPixels * mp);
        }
        worstFrame.add(r.frame.max);
    }
    std::printf("frame: mean and max over %.0f s of play after 1 s; same: a redraw with nothing changed; label: a redraw "
                "with one label changed; allocD0, max0: drawing allocations and the longest "
                "frame among frames that drew no text or picture size for the first time\n",
                seconds);
    SDL_Quit();
    return 0;
}
