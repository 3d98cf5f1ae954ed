// Cost of the reading engine: loading the lexicon and the Taiwan dictionary when speech starts (on
// the desktop's speech worker; on the main thread in the browser), and reading one spoken text
// each time the game speaks. Goals: the load within 50 ms, under half of espeak-ng's own start;
// a long question read within 0.2 ms, a small part of one frame. The ratios are printed after the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/core/Log.h"
#include "platform/reading/Reading.h"

using namespace zy;

namespace {

const std::string kSpeech = std::string(ZIYOU_CONTENT_DIR) + "/speech/";
// A long question of the banks, with 一, 不, digits and words of the lexicon and the dictionary.
const char* kQuestion = "一個便當八十元。你給老闆一百元，他要找你多少錢？不是1000元，我們一起去銀行看看。";

void BM_LoadLexiconAndDictionary(benchmark::State& state) {
    Log::setStderr(false);
    size_t n = 0;
    for (auto _ : state) {
        ReadingEngine engine;
        engine.load(kSpeech + "lexicon.txt", kSpeech + "dictionary.txt");
        n = engine.dictionary().size();
        benchmark::DoNotOptimize(n);
    }
    if (n < 10000) state.SkipWithError("the dictionary did not load");
}
BENCHMARK(BM_LoadLexiconAndDictionary)->Unit(benchmark::kMillisecond);

void BM_ReadAQuestion(benchmark::State& state) {
    Log::setStderr(false);
    ReadingEngine engine;
    engine.load(kSpeech + "lexicon.txt", kSpeech + "dictionary.txt");
    for (auto _ : state) {
        Reading r = engine.read(kQuestion);
        benchmark::DoNotOptimize(r.speechText.data());
    }
}
BENCHMARK(BM_ReadAQuestion)->Unit(benchmark::kMicrosecond);

class LimitReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (auto load = times_.find("BM_LoadLexiconAndDictionary"); load != times_.end())
            std::printf("load %.2f ms: %.2f of its 50 ms limit\n", load->second, load->second / 50.0);
        if (auto read = times_.find("BM_ReadAQuestion"); read != times_.end())
            std::printf("read %.1f us: %.2f of its 200 us limit\n", read->second, read->second / 200.0);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    LimitReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
