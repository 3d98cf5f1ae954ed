// The daily review's costs: choosing a round's items from 10,000 items with 100,000 answers (the
// limit is 5 ms), a frame of a review round between answers (the limit is no allocation) and of
// the frame an answer is stored in, and the preference file after a year of daily play (its size,
// and the time to open it and read the records back).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "bench/AllocationCounter.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/backends/sqlite/SqlitePrefs.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/ui/Input.h"
#include "shell/review/Learning.h"

using namespace zy;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kDay = 86400;

// 10,000 items met over a year, 100,000 answers between them, in a memory store.
std::shared_ptr<MemoryPrefs> bigStore(int items, int answers, int64_t now) {
    auto prefs = std::make_shared<MemoryPrefs>();
    std::mt19937 chance(7);
    const char* modes[] = {kModePairs, kModePictures, kModeWords, kModeQuestions};
    std::uniform_int_distribution<int> daysAgo(0, 365);
    std::vector<LearnItem> all;
    for (int i = 0; i < items; ++i) {
        LearnItem item;
        item.mode = modes[i % 4];
        item.front = "字" + std::to_string(i);
        item.back = "zì" + std::to_string(i);
        item.id = learnItemId(item.mode, item.front, item.back);
        item.level = "LX_Game" + std::to_string(i % 30);
        item.firstSeen = now - daysAgo(chance) * kDay;
        all.push_back(item);
    }
    std::uniform_int_distribution<int> pick(0, items - 1);
    std::bernoulli_distribution right(0.8);
    for (int n = 0; n < answers; ++n) {
        LearnItem& item = all[static_cast<size_t>(pick(chance))];
        item.reps += 1;
        item.stability = std::uniform_real_distribution<double>(0.2, 120)(chance);
        item.difficulty = std::uniform_real_distribution<double>(1, 10)(chance);
        item.lastReview = now - daysAgo(chance) * kDay;
        item.due = item.lastReview + static_cast<int64_t>(item.stability) * kDay;
        item.introducedDay = n % 5 ? Learning::dayOf(item.firstSeen) : 0;
        LearnReview r;
        r.itemId = item.id;
        r.time = item.lastReview;
        r.right = right(chance);
        r.mode = item.mode;
        prefs->saveItem(item, &r);
    }
    return prefs;
}

void BM_ChooseARoundFrom10000ItemsWith100000Answers(benchmark::State& state) {
    const int64_t now = Learning::wallClock();
    auto prefs = bigStore(10000, 100000, now);
    Learning learning(*prefs);
    learning.setClock([now] { return now; });
    size_t chosen = 0;
    for (auto _ : state) {
        ReviewRoundPlan plan = learning.chooseRound(6);
        chosen = plan.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["items"] = static_cast<double>(learning.items().size());
    state.counters["answers"] = static_cast<double>(learning.reviews().size());
    state.counters["chosen"] = static_cast<double>(chosen);
    state.counters["due"] = learning.dueCount();
}
BENCHMARK(BM_ChooseARoundFrom10000ItemsWith100000Answers)->Unit(benchmark::kMillisecond);

// A round of due pairs on the screen, between answers, and the frame of one answer; at the normal
// pace (0: its two minutes run out during a long run, and the ending allocates) and untimed (2).
void BM_FrameOfAReviewRound(benchmark::State& state) {
    Log::setStderr(false);
    Runtime rt;
    rt.use<Random>().seed(3);
    auto prefs = std::make_shared<MemoryPrefs>();
    // Without a clock: a countdown would end the round (and allocate its ending) within the run.
    prefs->setFloat("PlayPace", static_cast<float>(state.range(0)));
    rt.setService<Prefs>(prefs);
    rt.use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
    installInput(rt);
    SceneFileSource scenes(ZIYOU_CONTENT_DIR);
    rt.world().setSceneSource(&scenes);
    // Six pairs met in a level yesterday, new to the daily review.
    Learning& learning = rt.use<Learning>();
    const int64_t now = Learning::wallClock();
    learning.setClock([now] { return now; });
    for (const char* w : {"人", "大", "小", "山", "水", "火"}) {
        LearnItem item;
        item.mode = kModePairs;
        item.front = w;
        item.back = std::string(w) + "!";
        item.level = "LX_GameTextText";
        learning.answer(item, true, 3, PlayPace::Normal);
    }
    rt.world().loadSceneNow("LX_ReviewPairs");
    for (int i = 0; i < 120; ++i) rt.frame(1 / 60.f);
    long before = g_allocations.load();
    long frames = 0;
    for (auto _ : state) {
        rt.frame(1 / 60.f);
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames);
    // What one stored answer costs in allocations (its record, the store's copy), once.
    LearnItem item;
    item.mode = kModePairs;
    item.front = "人";
    item.back = "人!";
    long a = g_allocations.load();
    learning.answer(item, true, 2, PlayPace::Normal);
    state.counters["allocs_per_answer"] = static_cast<double>(g_allocations.load() - a);
}
BENCHMARK(BM_FrameOfAReviewRound)->Arg(0)->Arg(2);

// A year of daily play: each day a level of 20 answers and a round of 18, into a real file.
fs::path yearFile() {
    static const fs::path file = [] {
        fs::path f = fs::temp_directory_path() / ("ziyou-bench-year-" + std::to_string(::getpid()) + ".sqlite3");
        fs::remove(f);
        auto prefs = SqlitePrefs::open(f);
        Learning learning(*prefs);
        const int64_t today = Learning::wallClock();
        int64_t now = 0;
        learning.setClock([&now] { return now; });
        std::mt19937 chance(11);
        std::bernoulli_distribution knows(0.7);
        int next = 0;
        for (int d = 0; d < 365; ++d) {
            now = today - int64_t{364 - d} * kDay;
            for (int i = 0; i < 20; ++i) {
                LearnItem item;
                item.mode = kModePairs;
                item.front = "字" + std::to_string(next++ % 3000);
                item.back = "zì";
                item.level = "LX_GameTextText";
                learning.answer(item, knows(chance), 4, PlayPace::Normal);
                now += 5;
            }
            ReviewRoundPlan plan = learning.planRound(6);
            for (size_t i : plan.pairs) {
                LearnItem item = learning.items()[i];
                learning.answer(item, knows(chance), 4, PlayPace::Normal);
                now += 5;
            }
        }
        return f;
    }();
    return file;
}

void BM_OpenTheStoreAfterAYearOfDailyPlay(benchmark::State& state) {
    Log::setStderr(false);
    const fs::path file = yearFile();
    size_t items = 0, answers = 0;
    for (auto _ : state) {
        auto prefs = SqlitePrefs::open(file);
        Learning learning(*prefs);
        items = learning.items().size();
        answers = learning.reviews().size();
    }
    std::error_code ec;
    state.counters["file_kB"] = static_cast<double>(fs::file_size(file, ec) + fs::file_size(file.string() + "-wal", ec)) / 1024;
    state.counters["items"] = static_cast<double>(items);
    state.counters["answers"] = static_cast<double>(answers);
}
BENCHMARK(BM_OpenTheStoreAfterAYearOfDailyPlay)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(yearFile().string() + suffix, ec);
    return 0;
}
