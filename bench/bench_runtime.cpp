// Frame cost of the runtime with many objects and waiting routines, and the cost of routines.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

using namespace zy;

namespace {

// Measures frames of a runtime filled with small components and coroutines, and separately the
// cost of starting a coroutine. The frame benchmarks share one generated tree, start one routine
// per component, run ten frames to settle and then count heap allocations across the timed loop.
// They differ in what a frame has to do: leave the routines waiting, resume them all, or look
// objects up as well.
struct Ticker : Component {
    float acc = 0;
    void frameUpdate() override { acc += runtime().clock().deltaTime(); }
    Routine waitLong() {
        // At 1/60 s a frame, 1000 s is 60,000 frames, so these routines are nearly always waiting.
        // The endless loop keeps their number constant.
        for (;;) co_await waitSeconds(1000);
    }
    Routine everyFrame() {
        for (;;) co_await nextFrame();
    }
};

void buildScene(Runtime& rt, int objects, bool everyFrame) {
    rt.world().buildScene("Bench", [&](World& w) {
        SceneObject* root = w.create("Root");
        for (int i = 0; i < objects; ++i) {
            // Every tenth object goes under Root and the next nine under that one: O13 is a child
            // of O10. Object 0 goes to Root, so Root has a child before its last one is asked for.
            SceneObject* o = w.create("O" + std::to_string(i), i % 10 ? root->child(root->childCount() - 1) : root);
            o->add<Ticker>();
        }
    });
    // Room for all the routines up front, so that growth of the table does not show up in the
    // measurements.
    rt.scheduler().reserve(objects + 16);
    // Root has no Ticker and is passed over, which leaves exactly one routine per requested
    // object.
    for (SceneObject* o : rt.world().allObjects())
        if (auto* t = o->get<Ticker>()) t->startRoutine(everyFrame ? t->everyFrame() : t->waitLong());
}

void BM_FrameThousandObjectsThousandWaitingRoutines(benchmark::State& state) {
    Runtime rt;
    buildScene(rt, 1000, false);
    for (int i = 0; i < 10; ++i) rt.frame(1 / 60.f);  // past start-ups and first growth
    long before = g_allocations.load();
    long frames = 0;
    for (auto _ : state) {
        rt.frame(1 / 60.f);
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load() - before) / frames;
    state.counters["routines"] = static_cast<double>(rt.scheduler().routineCount());
}
BENCHMARK(BM_FrameThousandObjectsThousandWaitingRoutines);

void BM_FrameThousandRoutinesResumedEveryFrame(benchmark::State& state) {
    Runtime rt;
    buildScene(rt, 1000, true);
    for (int i = 0; i < 10; ++i) rt.frame(1 / 60.f);
    long before = g_allocations.load();
    long frames = 0;
    for (auto _ : state) {
        rt.frame(1 / 60.f);
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load() - before) / frames;
    // The 1000 must match the count given to buildScene, as each object has one routine resumed
    // per frame.
    state.SetItemsProcessed(frames * 1000);  // resumes
}
BENCHMARK(BM_FrameThousandRoutinesResumedEveryFrame);

// Game code that looks objects up every frame, as controllers do.
struct Seeker : Component {
    int found = 0;
    void frameUpdate() override {
        found += world().find("O995") != nullptr;
        // This path relies on the tree buildScene makes, where O1 is a child of O0.
        found += world().find("Root/O0/O1") != nullptr;
        found += world().findWithTag("Last") != nullptr;
    }
};

void BM_FrameWithLookupsByNamePathAndTag(benchmark::State& state) {
    Runtime rt;
    buildScene(rt, 1000, false);
    rt.world().find("O999")->setTag("Last");
    Seeker* seeker = rt.world().create("Seeker")->add<Seeker>();
    for (int i = 0; i < 10; ++i) rt.frame(1 / 60.f);
    long before = g_allocations.load();
    long frames = 0;
    for (auto _ : state) {
        rt.frame(1 / 60.f);
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load() - before) / frames;
    // The ten frames before the loop also added to found, so they are counted here too. With all
    // three lookups succeeding in each frame the result is 3.
    state.counters["found_per_frame"] = static_cast<double>(seeker->found) / static_cast<double>(frames + 10);
}
BENCHMARK(BM_FrameWithLookupsByNamePathAndTag);

struct Starter : Component {
    Routine quick() { co_await nextFrame(); }
};

void BM_StartRoutineToFirstWait(benchmark::State& state) {
    Runtime rt;
    Starter* s = nullptr;
    rt.world().buildScene("Bench", [&](World& w) { s = w.create("S")->add<Starter>(); });
    rt.scheduler().reserve(1 << 16);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->startRoutine(s->quick()));
        // At most 4096 routines are started between clean-ups, well within the 65,536 reserved.
        // The frames that finish them run with the timer paused, so only starting is timed.
        if (++n == 4096) {  // let them finish now and then so the table stays small
            state.PauseTiming();
            rt.frame(1 / 60.f);
            rt.frame(1 / 60.f);
            n = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StartRoutineToFirstWait);

}  // namespace

BENCHMARK_MAIN();
