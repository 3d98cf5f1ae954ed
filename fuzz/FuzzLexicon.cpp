// The pronunciation lexicon (speech/lexicon.txt) and the Taiwan dictionary (speech/dictionary.txt):
// the input parsed as both, then applied and read by the reading engine, its start and a sentence,
// and each of the input's lines looked up.
#include <vector>

#include "fuzz/FuzzCommon.h"
#include "platform/reading/PinyinLexicon.h"
#include "platform/reading/Reading.h"

using namespace zy;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    PinyinLexicon lexicon;
    std::vector<PinyinLexicon::Problem> problems;
    lexicon.parse(text, problems);
    // Spoken texts are short; applying the lexicon to kilobytes would only measure that.
    volatile size_t n = lexicon.apply(text.substr(0, 128)).size();
    n = n + lexicon.apply("我們一起去銀行，還是去長城？").size();
    ReadingEngine engine;
    engine.lexicon().parse(text, problems);
    std::vector<TaiwanDictionary::Problem> dictionaryProblems;
    engine.dictionary().parse(text, dictionaryProblems);
    n = n + engine.read(text.substr(0, 128)).syllables.size();
    n = n + engine.read("我們一起去銀行，不是1000元？").speechText.size();
    (void)n;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        lexicon.find(line);
        PinyinLexicon::isSyllable(line);
        zhuyinOf(line);
        engine.dictionary().word(line);
        at = end + 1;
    }
    return 0;
}
