// The message catalogues (locale/*.po) and their Plural-Forms: the input read as a catalogue, each
// entry looked up as a translation and a plural, its header's rule evaluated, and the input read as
// a rule by itself; line breaking of the input at a few widths, as the renderer breaks what it draws.
#include "fuzz/FuzzCommon.h"
#include "platform/services/Catalogue.h"
#include "platform/ui/LineBreak.h"

using namespace zy;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    std::vector<std::string> problems;
    PoCatalogue cat = PoCatalogue::parse(text, &problems);
    volatile size_t n = 0;
    for (const auto& [key, entry] : cat.entries) {
        if (const std::string* s = cat.find(key)) n = n + fill(*s, {{"name", "x"}, {"n", "2"}}).size();
        for (unsigned long k : {0ul, 1ul, 2ul, 5ul, 11ul, 21ul, 112ul})
            if (const std::string* s = cat.findPlural(key, k)) n = n + s->size();
    }
    if (cat.rule)
        for (unsigned long k = 0; k < 30; ++k) n = n + static_cast<size_t>(cat.rule->form(k));
    if (auto rule = PluralRule::parse(text.substr(0, 256)))
        for (unsigned long k = 0; k < 30; ++k) n = n + static_cast<size_t>(rule->form(k));
    const std::string_view piece = text.substr(0, 512);
    for (float width : {0.0f, 3.0f, 40.0f})
        n = n + breakLines(piece, width, [](std::string_view s) { return static_cast<float>(s.size()); }).size();
    (void)n;
    return 0;
}
