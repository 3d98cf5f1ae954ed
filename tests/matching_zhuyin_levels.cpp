/*
 * Loads game scenes headlessly and checks their pair lists against what the reading engine says
 * about the same words. A test builds a Level, which wires the services, loads one scene and runs
 * one frame, then reads or plays the pairs through the controller it found. The engine is a single
 * shared instance built on first use, so expected symbols and tones come from the lexicon files,
 * not from tables here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "matching/DuoGameController.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/reading/Reading.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/Speech.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"

namespace zy {
namespace {

const std::string kContent = ZIYOU_CONTENT_DIR;

// The static local loads both files once, on the first call, and later calls from other tests
// reuse that engine. The log capture lives just as long as the load.
const ReadingEngine& gameEngine() {
    static const std::unique_ptr<ReadingEngine> engine = [] {
        LogCapture quiet;
        auto e = std::make_unique<ReadingEngine>();
        e->load(kContent + "/speech/lexicon.txt", kContent + "/speech/dictionary.txt");
        return e;
    }();
    return *engine;
}

struct Level {
    Runtime rt;
    SceneFileSource source{kContent};
    std::shared_ptr<RecordingSpeech> speech = std::make_shared<RecordingSpeech>();
    DuoGameController* ctl = nullptr;
    // Services, input, the random seed and the scene source must be in place before the scene
    // loads, because the components may use them as they start. The fixed seed keeps runs
    // repeatable. When the scene does not load, no frame is run and ctl may stay null, so tests
    // check it first.
    explicit Level(const std::string& scene) {
        rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
        rt.setService<Speech>(speech);
        installInput(rt);
        rt.use<Random>().seed(3);
        rt.world().setSceneSource(&source);
        if (rt.world().loadSceneNow(scene)) rt.frame(1 / 60.f);
        ctl = rt.world().findComponent<DuoGameController>();
    }
};

// The syllable's symbols as the engine reads the word's first character, marks left out.
std::vector<std::string> firstSyllableSymbols(const std::string& word) {
    Reading r = gameEngine().read(word);
    std::vector<std::string> out;
    if (r.syllables.empty()) return out;
    const std::string& z = r.syllables[0].zhuyin;
    for (size_t i = 0; i < z.size();) {
        const auto b = static_cast<unsigned char>(z[i]);
        // The lead byte gives the length of the UTF-8 sequence: 110xxxxx means two bytes, and
        // higher leads count as three. A reading of ㄍㄡˇ is cut 3, 3, 2 and yields ㄍ and ㄡ.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : 3;
        std::string s = z.substr(i, n);
        i += n;
        if (n == 3) out.push_back(s);  // the symbols are three bytes; ˊ ˇ ˋ ˙ two
    }
    return out;
}

TEST(ZhuyinLevels, EachPictureStartsOrEndsWithItsSymbolAsTheEngineReadsIt) {
    ASSERT_GT(gameEngine().dictionary().size(), 10000u);
    struct Case {
        const char* scene;
        bool last;  // the finals: the symbol ends the first syllable
        size_t symbols;
    } cases[] = {{"LX_GameZhuyin", false, 24}, {"LX_GameZhuyin2", true, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Level l(c.scene);
        ASSERT_NE(l.ctl, nullptr);
        std::set<std::string> seen;
        for (const PairTextText& p : l.ctl->pairsTextText) {
            EXPECT_TRUE(p.firstImage && p.firstImage->name == p.firstText) << p.firstText;
            std::vector<std::string> s = firstSyllableSymbols(p.firstText);
            ASSERT_FALSE(s.empty()) << p.firstText;
            EXPECT_EQ(c.last ? s.back() : s.front(), p.secondText) << p.firstText << " reads " << gameEngine().read(p.firstText).syllables[0].zhuyin;
            seen.insert(p.secondText);
        }
        // The set folds repeats together, so the count falls short if a symbol has no picture,
        // however many pairs there are.
        EXPECT_EQ(seen.size(), c.symbols);
    }
    // The order the finals keep shows no symbol twice on a board of 4, 6, 8 and 8 pairs.
    Level finals("LX_GameZhuyin2");
    const auto& list = finals.ctl->pairsTextText;
    size_t at = 0;
    // The boards are consecutive slices: indices 0 to 3, 4 to 9, 10 to 17 and 18 to 25. A failed
    // insert means that symbol is already on the same board.
    for (size_t size : {4, 6, 8, 8}) {
        std::set<std::string> board;
        for (size_t i = at; i < at + size && i < list.size(); ++i) EXPECT_TRUE(board.insert(list[i].secondText).second) << list[i].firstText;
        at += size;
    }
}

TEST(ZhuyinLevels, TheToneLevelSaysASyllableWhenPickedAndTakesItsTone) {
    const std::string tones[] = {"一聲", "二聲 ˊ", "三聲 ˇ", "四聲 ˋ"};
    Level l("LX_GameTones");
    ASSERT_NE(l.ctl, nullptr);
    const auto& list = l.ctl->pairsTextText;
    ASSERT_EQ(list.size(), 24u);
    // Each board of four has the four tones, as the engine reads each syllable alone.
    for (size_t i = 0; i < list.size(); ++i) {
        Reading r = gameEngine().read(list[i].firstText);
        ASSERT_EQ(r.syllables.size(), 1u) << list[i].firstText;
        EXPECT_EQ(list[i].secondText, tones[r.syllables[0].tone - 1]) << list[i].firstText;
        // Tones count from 1, hence the minus one above. Here position decides as well: entry 6
        // must carry tones[2], the third tone.
        EXPECT_EQ(list[i].secondText, tones[i % 4]) << list[i].firstText;
    }
    // Picking a speaker card says its syllable, shows no text, and its tone completes the pair.
    SceneObject* first = l.ctl->firstGroup.get();
    SceneObject* second = l.ctl->secondGroup.get();
    ASSERT_TRUE(first && second);
    SceneObject* card = first->children().at(0);
    const Text* label = card->findChild("Text")->get<Text>();
    EXPECT_FALSE(label->enabled() && !label->text.empty()) << "the syllable is heard, not read";
    card->get<Button>()->click();
    l.rt.frame(1 / 60.f);
    ASSERT_FALSE(l.speech->queued.empty());
    const std::string heard = l.speech->queued.back();
    Reading r = gameEngine().read(heard);
    ASSERT_EQ(r.syllables.size(), 1u) << heard;
    const int before = l.ctl->score;
    // The answer is found by the tone of the syllable heard, so the test does not depend on how
    // the cards were shuffled. With no matching active card nothing is clicked, and the score
    // check below fails.
    for (SceneObject* answer : second->children())
        if (answer->activeSelf() && answer->findChild("Text")->get<Text>()->text == tones[r.syllables[0].tone - 1]) {
            answer->get<Button>()->click();
            break;
        }
    l.rt.frame(1 / 60.f);
    EXPECT_GT(l.ctl->score, before) << heard;
}

}  // namespace
}  // namespace zy
