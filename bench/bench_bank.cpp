// Cost of reading a large quiz bank: the loader's parse and build of every question, against a bare
// pugixml parse: warm (the parse alone, its document and text kept, in a process that keeps the
// memory it freed) and cold (a new document each time, in a process that gives freed memory back,
// walking the same records as the loader). The goal is a loader within twice the warm parse; the
// ratios are printed after the run.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/services/Resources.h"
#include "quiz/bank/Bank.h"
#include "quiz/bank/BankCheck.h"

using namespace zy;

namespace {

// Builds one synthetic quiz bank in memory and times two readers of the same text: the full
// loader, and a pugixml parse followed by a walk that only measures string lengths. Both take the
// text from a function-local static, made once on first use, ahead of their timed loops. The
// reporter that main passes to the run keeps one time per benchmark as results arrive and, at the
// end, divides the loader's by the bare parse's.
constexpr int kQuestions = 10'000;

// About 4.6 MB: each record has a question, a picture, a bonus, a time, a follow-up and four answers
// inside its Answers element, the right one with a sound.
const std::string& bankText() {
    static const std::string text = [] {
        const char* pictures[] = {"狗", "貓", "鳳梨", "捷運", "便當", "珍珠奶茶", "機車", "蘋果", "香蕉", "西瓜"};
        const char* words[] = {"捷運", "公車", "計程車", "腳踏車", "鳳梨", "芒果", "香蕉", "西瓜", "便當", "白飯"};
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bank>\n";
        // 5 MiB is more than the finished text needs, so the appends below do not reallocate.
        s.reserve(size_t{5} << 20);
        for (int i = 0; i < kQuestions; ++i) {
            // Every field cycles with i, so the text is the same on each run. Record i = 13 has
            // its right answer at index 1, picture 3, a bonus of 400, a time of 23 and words 3 to
            // 6 as answers.
            int right = i % 4;
            s += "  <record>\n";
            s += "    <Question>第" + std::to_string(i + 1) + "題：這個東西叫什麼？</Question>\n";
            s += "    <Image>" + std::string(pictures[i % 10]) + "</Image>\n";
            s += "    <Bonus>" + std::to_string(100 * (1 + i % 5)) + "</Bonus>\n";
            s += "    <Time>" + std::to_string(10 + i % 20) + "</Time>\n";
            s += "    <Answers>\n";
            for (int a = 0; a < 4; ++a) {
                s += "      <Answer correct=\"";
                s += a == right ? "True\" sound=\"click\">" : "False\" sound=\"\">";
                s += std::string(words[(i + a) % 10]) + "</Answer>\n";
            }
            s += "    </Answers>\n";
            s += "    <Followup>答對了！很常見。</Followup>\n";
            s += "  </record>\n";
        }
        s += "</bank>\n";
        return s;
    }();
    return text;
}

// Warm: freed memory stays with the process, so nothing measured touches a page for the first
// time, whatever the heap's layout happens to be. Cold: big blocks are mapped afresh and the heap's
// top is given back, as glibc does by default before its thresholds have grown.
void warmProcess(bool warm) {
    const int threshold = warm ? 1 << 30 : 128 << 10;
    mallopt(M_TRIM_THRESHOLD, threshold);
    mallopt(M_MMAP_THRESHOLD, warm ? 1 << 30 : 128 << 10);
    if (!warm) malloc_trim(0);
}

void BM_LoaderParseAndBuild(benchmark::State& state) {
    Log::setStderr(false);
    warmProcess(true);
    const std::string& text = bankText();
    Resources resources(ZIYOU_CONTENT_DIR);
    size_t questions = 0;
    for (auto _ : state) {
        BankLoad load = loadBank(text, resources);
        if (!load.loaded()) state.SkipWithError("the bank did not load");
        questions = load.questions ? load.questions->size() : 0;
        benchmark::DoNotOptimize(load);
    }
    state.counters["questions"] = static_cast<double>(questions);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoaderParseAndBuild)->Unit(benchmark::kMillisecond);

// `ziyou check` on the same bank, each problem's line found once: within a few times the loader,
// however large the bank (it was quadratic).
void BM_CheckerOnTheSameBank(benchmark::State& state) {
    Log::setStderr(false);
    const std::string& text = bankText();
    Resources resources(ZIYOU_CONTENT_DIR);
    size_t problems = 0;
    for (auto _ : state) {
        std::vector<BankProblem> found = checkBank(text, resources);
        problems = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["problems"] = static_cast<double>(problems);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CheckerOnTheSameBank)->Unit(benchmark::kMillisecond);

// Every element in document order, as the loader finds its records; what the loader reads of each.
size_t walk(const pugi::xml_document& doc, size_t& records) {
    size_t touched = 0;
    records = 0;
    {
        pugi::xml_node top = doc, cur = doc.first_child();
        while (cur) {
            if (cur.type() == pugi::node_element && std::strcmp(cur.name(), "record") == 0) {
                ++records;
                for (pugi::xml_node child : cur.children()) {
                    touched += std::strlen(child.child_value());
                    for (pugi::xml_node answer : child.children()) {
                        touched += std::strlen(answer.child_value());
                        for (pugi::xml_attribute a : answer.attributes()) touched += std::strlen(a.value());
                    }
                }
            }
            if (cur.first_child()) {
                cur = cur.first_child();
                continue;
            }
            while (cur != top && !cur.next_sibling()) cur = cur.parent();
            if (cur == top) break;
            cur = cur.next_sibling();
        }
    }
    return touched;
}

// The loader's parse options: a fragment, comments and instructions kept.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_fragment | pugi::parse_comments | pugi::parse_pi;

// A cold parse: a new document and a new copy of the text every time, as a process reading its
// first bank meets them.
void BM_BarePugixmlWalk(benchmark::State& state) {
    warmProcess(false);
    const std::string& text = bankText();
    size_t records = 0;
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8))
            state.SkipWithError("the bank did not parse");
        benchmark::DoNotOptimize(walk(doc, records));
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BarePugixmlWalk)->Unit(benchmark::kMillisecond);

// The warm parse the loader is held to: pugixml's parse alone, in a warm process, with one
// document and one copy of the text kept across iterations; the text is copied in again because
// parsing in place writes to it.
void BM_WarmPugixmlParse(benchmark::State& state) {
    const std::string& text = bankText();
    warmProcess(true);
    std::vector<char> buffer(text.size());
    pugi::xml_document doc;
    for (auto _ : state) {
        std::memcpy(buffer.data(), text.data(), text.size());
        if (!doc.load_buffer_inplace(buffer.data(), buffer.size(), kParseOptions, pugi::encoding_utf8))
            state.SkipWithError("the bank did not parse");
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WarmPugixmlParse)->Unit(benchmark::kMillisecond);

// Prints the loader's time over the bare parse's once both have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, the median stands for the benchmark.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string& name = r.run_name.function_name;
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median || (r.run_type == Run::RT_Iteration && !medians_.count(name))) times_[name] = r.GetAdjustedRealTime();
            if (median) medians_.insert(name);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto loader = times_.find("BM_LoaderParseAndBuild");
        if (loader == times_.end()) return;
        auto cold = times_.find("BM_BarePugixmlWalk"), warm = times_.find("BM_WarmPugixmlParse");
        if (cold != times_.end() && cold->second > 0)
            std::printf("loader %.2f ms, cold parse and walk %.2f ms: %.2fx\n", loader->second, cold->second, loader->second / cold->second);
        if (warm != times_.end() && warm->second > 0)
            std::printf("loader %.2f ms, warm parse %.2f ms: %.2fx (goal: at most 2x)\n", loader->second, warm->second,
                        loader->second / warm->second);
        if (auto checker = times_.find("BM_CheckerOnTheSameBank"); checker != times_.end() && loader->second > 0)
            std::printf("checker %.2f ms: %.2fx the loader (goal: at most 4x)\n", checker->second, checker->second / loader->second);
    }

private:
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
};

}  // namespace

// Written out instead of using BENCHMARK_MAIN so that the run can be given the ratio reporter.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
