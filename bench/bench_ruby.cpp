// Cost of a text shown for the first time with its annotation: read, laid out by the ruby layout
// and drawn glyph by glyph, against the same text through the font engine's own wrapping. It is
// paid once, on the frame a text first shows (a new question, a new board); goal: a long
// question with its 注音 within 8 ms, half a frame at 60 Hz. The ratios are printed after the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/SoftwareOutput.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Text.h"

using namespace zy;

namespace {

const std::string kSpeech = std::string(ZIYOU_CONTENT_DIR) + "/speech/";
const char* kQuestion = "一個便當八十元。你給老闆一百元，他要找你多少錢？不是1000元，我們一起去銀行看看。";

// Draws the question in a 640 px wide label, a pixel larger or smaller each frame and with no room
// in the text cache for the last size, so that every frame renders it anew.
void drawQuestion(benchmark::State& state, Annotation annotation, TextStyle style) {
    Log::setStderr(false);
    SoftwareOutput out;
    SdlRenderer renderer(out.renderer);
    renderer.setReadingFiles(kSpeech + "lexicon.txt", kSpeech + "dictionary.txt");
    if (style == TextStyle::Kai && renderer.kaiFace().path.empty()) {
        state.SkipWithError("TW-Kai is not installed");
        return;
    }
    Runtime rt;
    Text* text = nullptr;
    rt.use<Prefs>().setFloat(kAnnotationKey, static_cast<float>(annotation));
    rt.use<Prefs>().setFloat(kTextFaceKey, static_cast<float>(style));
    rt.world().buildScene("B", [&](World& w) {
        SceneObject* o = w.create("Question");
        Transform& t = o->transform();
        t.setHasRect(true);
        t.setAnchors({0, 0}, {0, 0});
        t.setPivot({0, 0});
        t.setAnchoredPosition({40, 600});
        t.setSizeDelta({640, 400});
        text = o->add<Text>();
        text->text = kQuestion;
        text->fontSize = 40;
    });
    rt.frame(1 / 60.f);
    renderer.drawScene(rt.world());  // the readings load here, once
    renderer.setTextCacheLimit(0);
    const uint64_t before = renderer.stats().textRenders;
    int64_t frames = 0;
    for (auto _ : state) {
        text->fontSize = ++frames % 2 ? 41 : 40;
        renderer.invalidate();
        renderer.drawScene(rt.world());
    }
    if (renderer.stats().textRenders - before != static_cast<uint64_t>(frames)) state.SkipWithError("a frame did not render the text anew");
}

void BM_QuestionPlain(benchmark::State& s) { drawQuestion(s, Annotation::None, TextStyle::Hei); }
void BM_QuestionZhuyin(benchmark::State& s) { drawQuestion(s, Annotation::Zhuyin, TextStyle::Hei); }
void BM_QuestionPinyin(benchmark::State& s) { drawQuestion(s, Annotation::Pinyin, TextStyle::Hei); }
void BM_QuestionZhuyinKai(benchmark::State& s) { drawQuestion(s, Annotation::Zhuyin, TextStyle::Kai); }
BENCHMARK(BM_QuestionPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuestionZhuyin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuestionPinyin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuestionZhuyinKai)->Unit(benchmark::kMillisecond);

class LimitReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* name : {"BM_QuestionPlain", "BM_QuestionZhuyin", "BM_QuestionPinyin", "BM_QuestionZhuyinKai"})
            if (auto t = times_.find(name); t != times_.end())
                std::printf("%s %.2f ms: %.2f of its 8 ms limit\n", name, t->second, t->second / 8.0);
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
