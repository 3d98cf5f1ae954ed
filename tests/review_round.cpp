// 今日複習 played as a player would: the start menu's button with the number due, a board of the
// due pairs, the due words, then 學習紀錄; every answer goes to the store at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Script.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/backends/sqlite/SqlitePrefs.h"
#include "platform/core/Runtime.h"
#include "platform/services/Ads.h"
#include "platform/services/Exports.h"
#include "platform/services/Notices.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/services/Speech.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "scramble/JumbleGameController.h"
#include "shell/review/Learning.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// An item SetUp writes to the store before the app opens it. SetUp derives the remaining fields,
// level, extra texts and dates, from the mode and isNew.
struct Seed {
    const char* mode;
    const char* front;
    const char* back;
    bool isNew;  // met in a level, not yet in the daily review
};

// Pairs, a picture, words and a question due since yesterday, and one pair met but new to the
// review.
const Seed kSeeds[] = {
    {kModePairs, "人", "rén", false},    {kModePairs, "大", "dà", false},      {kModePairs, "山", "shān", false},
    {kModePairs, "水", "shuǐ", true},    {kModePictures, "狗", "", false},     {kModeWords, "蘋果", "", false},
    {kModeWords, "老虎", "", false},     {kModeQuestions, "一個星期有幾天？", "七天", false},
};
// Eight. SetUp saves one review with each item, so in the stored review list index kItems is the
// first answer given during the test itself.
constexpr size_t kItems = sizeof kSeeds / sizeof kSeeds[0];

// Runs the app on a real SQLite file. SetUp fills the file through one store and closes it, then
// starts a Runtime that opens the file anew. The test drives the app with script text and reads
// the file again after the Runtime is gone.
class ReviewRoundScript : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
        // The test's name keeps the files of different tests apart. A run that died before
        // TearDown can leave a file of the same name, and its records would add to the counts
        // below, hence the remove.
        prefsFile = fs::temp_directory_path() / ("ziyou-review-" + std::to_string(unit.random_seed()) + "-" +
                                                 unit.current_test_info()->name() + ".db");
        fs::remove(prefsFile);
        const int64_t now = Learning::wallClock();
        {
            // This store lives only in the inner block, so it is closed before the Runtime opens
            // the same file.
            auto prefs = SqlitePrefs::open(prefsFile);
            ASSERT_TRUE(prefs);
            for (const Seed& s : kSeeds) {
                LearnItem item;
                item.mode = s.mode;
                item.front = s.front;
                item.back = s.back;
                // The id is made from mode, front and back, so those three must be set first. The
                // test computes the same id again to recognise the stored answer.
                item.id = learnItemId(item.mode, item.front, item.back);
                const std::string mode = item.mode;
                // One level per mode, which gives the progress page its four topic rows. The four
                // pairs share LX_GameTextText, so the first row shows 4 items seen.
                item.level = mode == kModePairs ? "LX_GameTextText" : mode == kModePictures ? "LX_Game1"
                             : mode == kModeWords ? "LX_GameWord" : "LX_GameQuiz";
                // One text per line. For the question the sign in front tells the right answer,
                // 七天, from the two others, and their order is the order on screen: 七天 is second
                // and shows as Answer2.
                item.extra = mode == kModeWords ? "提示\n" : mode == kModeQuestions ? "-五天\n+七天\n-十天\n" : "";
                item.stability = 1;
                item.difficulty = 5;
                item.reps = 1;
                // Last reviewed two days ago and due one day ago, so the item is overdue, and the
                // day between is empty. Answers given today therefore start a streak of 1, not 3.
                item.firstSeen = item.lastReview = now - 2 * 86400;
                item.due = now - 86400;
                // Day 0 means not yet taken into the review. 水 has a past due date like the others
                // but comes in as a new item: seven due and one new make the 8 on the start
                // button.
                item.introducedDay = s.isNew ? 0 : Learning::dayOf(now) - 2;
                LearnReview first;
                first.itemId = item.id;
                first.time = item.lastReview;
                first.right = true;
                first.mode = item.mode;
                first.grade = 3;
                // Item and first answer are handed over in one call. The pointer is to a local,
                // good only while the call runs.
                ASSERT_TRUE(prefs->saveItem(item, &first));
            }
            // A relaxed pace: the round runs without a clock, and its answers say so.
            ASSERT_TRUE(prefs->setFloat("PlayPace", 2));
        }
        rt = std::make_unique<Runtime>();
        std::shared_ptr<Prefs> prefs(SqlitePrefs::open(prefsFile));
        ASSERT_TRUE(prefs);
        rt->setService<Prefs>(prefs);
        rt->setService<Speech>(std::make_shared<RecordingSpeech>());
        rt->setService<Ads>(std::make_shared<RecordingAds>());
        // The fixture shares this object with the Runtime, so the exported table can still be read
        // after the Runtime has been destroyed.
        rt->setService<Exports>(exports);
        rt->use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
        installInput(*rt);
        scenes = std::make_unique<SceneFileSource>(ZIYOU_CONTENT_DIR);
        rt->world().setSceneSource(scenes.get());
        // A fixed seed makes the shuffles the same on every run.
        rt->use<Random>().seed(5);
    }
    // The Runtime goes first: it has the file open, and its world holds a plain pointer to scenes.
    // Left to member order, scenes would be destroyed before rt, because it is declared after it.
    void TearDown() override {
        rt.reset();
        fs::remove(prefsFile);
    }

    // Runs a piece of script on the live Runtime and turns its failures into test failures. The
    // assertion here only leaves this function, so callers check HasFailure() before they go on.
    void run(const std::string& text, const std::string& name) {
        ScriptRunner runner(*rt);
        std::string error;
        ASSERT_TRUE(runner.loadText(text, name, &error)) << error;
        std::ostringstream out;
        runner.setOutput(out);
        ScriptResult r = runner.run();
        for (auto& f : r.failures) ADD_FAILURE() << f;
    }
    // A script line that taps the middle of the object where it stands now. The position is fixed
    // when the text is built, so the object must not move before the line runs.
    static std::string tap(SceneObject* o) {
        Vec2 c = o->transform().worldRect().center();
        return "tap " + std::to_string(c.x) + " " + std::to_string(c.y) + "\n";
    }
    // The cards in play, leaving out hidden ones and those waiting to be destroyed. A missing
    // group gives an empty list, so callers check the size before they index.
    std::vector<SceneObject*> cards(const char* group) const {
        std::vector<SceneObject*> out;
        if (SceneObject* g = rt->world().find(group))
            for (SceneObject* c : g->children())
                if (c->activeSelf() && !c->destroyPending()) out.push_back(c);
        return out;
    }
    // The text that two partner cards have in common: a card above and one below belong together
    // when their keys are equal. The card must have a Text2 child with a Text.
    static std::string key(SceneObject* card) { return card->findChild("Text2")->get<Text>()->text; }

    fs::path prefsFile;
    std::shared_ptr<RecordingExports> exports = std::make_shared<RecordingExports>();
    std::unique_ptr<Runtime> rt;
    std::unique_ptr<SceneFileSource> scenes;
};

// Plays the eight seeded items in four rounds: four pairs, one picture, two words and one
// question. Each round ends on the victory panel, whose button leads to the next. The store is
// read once during play and again from the reopened file at the end.
TEST_F(ReviewRoundScript, TheDueItemsArePlayedFromTheStartMenuAndEachAnswerIsStoredAtOnce) {
    ASSERT_TRUE(rt->world().loadSceneNow("LX_StartMenu"));
    run("frames 2\n"
        "expect-text Canvas/Modes/Learning/Review/Label \"今日複習　8\"\n"
        "click Canvas/Modes/Learning/Review\n"
        "seconds 1\n"
        "expect-scene LX_ReviewPairs\n"
        "expect-count Canvas/FirstGroup/Card(Clone) 4\n"
        "expect-count Canvas/SecondGroup/Card(Clone) 4\n",
        "start");
    ASSERT_FALSE(HasFailure());

    // One wrong pick first (a card of 人 with a card that is not its partner), then every pair.
    std::vector<SceneObject*> top = cards("Canvas/FirstGroup"), bottom = cards("Canvas/SecondGroup");
    ASSERT_EQ(top.size(), 4u);
    std::string taps;
    SceneObject* person = nullptr;
    for (SceneObject* c : top)
        if (key(c) == "人") person = c;
    ASSERT_NE(person, nullptr);
    for (SceneObject* c : bottom)
        if (key(c) != "人") {
            // Only the first card below that is not the partner is tapped, so exactly one wrong
            // answer comes before the right ones.
            taps += tap(person) + tap(c) + "seconds 0.5\n";
            break;
        }
    std::vector<std::string> found;
    // The four keys differ, so each card above meets one partner below and four pairs are found.
    // The taps are only collected here and run together afterwards.
    for (SceneObject* a : top)
        for (SceneObject* b : bottom)
            if (key(a) == key(b)) {
                taps += tap(a) + tap(b) + "seconds 0.7\n";
                found.push_back(key(a));
            }
    ASSERT_EQ(found.size(), 4u);
    run(taps + "seconds 2\n"
               "expect-active Canvas/VictoryPanel true\n"
               "expect-text Canvas/VictoryPanel/Buttons/Next/Label \"繼續複習\"\n",
        "pairs");
    ASSERT_FALSE(HasFailure());

    // Stored at once, before the round goes on: the wrong pick, then the four pairs.
    {
        LearningRecords stored = rt->use<Prefs>().loadLearning();
        // 8 seeded reviews, 1 wrong pick and 4 right pairs make 13: index 8 is the wrong pick, 9
        // to 12 are the pairs.
        ASSERT_EQ(stored.reviews.size(), kItems + 5u);
        EXPECT_EQ(stored.reviews[kItems].itemId, learnItemId(kModePairs, "人", "rén"));
        EXPECT_FALSE(stored.reviews[kItems].right);
        for (size_t i = kItems + 1; i < stored.reviews.size(); ++i) {
            EXPECT_TRUE(stored.reviews[i].right);
            EXPECT_EQ(stored.reviews[i].pace, 2) << "answered at the relaxed pace";
        }
    }

    // The picture and its word.
    run("click Canvas/VictoryPanel/Buttons/Next\n"
        "seconds 1\n"
        "expect-scene LX_ReviewPictures\n"
        "expect-count Canvas/FirstGroup/Card(Clone) 1\n",
        "to pictures");
    ASSERT_FALSE(HasFailure());
    {
        std::vector<SceneObject*> pictures = cards("Canvas/FirstGroup"), words = cards("Canvas/SecondGroup");
        ASSERT_EQ(pictures.size(), 1u);
        ASSERT_EQ(words.size(), 1u);
        run(tap(pictures[0]) + tap(words[0]) + "seconds 2\n"
            "expect-active Canvas/VictoryPanel true\n"
            "expect-text Canvas/VictoryPanel/Buttons/Next/Label \"繼續複習\"\n",
            "pictures");
    }
    run("click Canvas/VictoryPanel/Buttons/Next\n"
        "seconds 1\n"
        "expect-scene LX_ReviewWords\n"
        "click Canvas/StartPanel/Box/Start\n"
        "frames 2\n",
        "to words");
    ASSERT_FALSE(HasFailure());
    for (int word = 0; word < 2; ++word) {
        SCOPED_TRACE("word " + std::to_string(word + 1));
        run("seconds 1\n", "settle");
        SceneObject* gc = rt->world().findWithTag("GameController");
        JumbleGameController* ctl = gc ? gc->get<JumbleGameController>() : nullptr;
        ASSERT_NE(ctl, nullptr);
        // Which word comes first is left to the game, so the answer is read from the controller.
        const std::string answer = ctl->currentWord;
        ASSERT_TRUE(answer == "蘋果" || answer == "老虎") << answer;
        // A Chinese character here is 3 bytes in UTF-8, so substr(i * 3, 3) is the character at
        // place i. With two tiles one swap is enough: for 老虎 laid out as 虎老, the first pass swaps
        // and the second finds 虎 in place. The tiles are read again on each pass because a swap
        // changes their order.
        for (size_t i = 0; i < 2; ++i) {
            std::vector<SceneObject*> ls = cards("Canvas/LettersGrid");
            ASSERT_EQ(ls.size(), 2u);
            auto label = [](SceneObject* l) { return l->findChild("Text")->get<Text>()->text; };
            if (label(ls[i]) == answer.substr(i * 3, 3)) continue;
            run(tap(ls[0]) + tap(ls[1]) + "seconds 0.6\n", "swap");
        }
        run("seconds 1\n"
            "click Canvas/QuestionPanel/ButtonNext\n",
            "next");
    }
    // The question with the answers it was asked with.
    run("wait-active Canvas/VictoryPanel 10\n"
        "expect-text Canvas/VictoryPanel/Buttons/Next/Label \"繼續複習\"\n"
        "click Canvas/VictoryPanel/Buttons/Next\n"
        "seconds 1\n"
        "expect-scene LX_ReviewQuiz\n"
        "click Canvas/StartPanel/Start\n"
        "seconds 2\n"
        "expect-text Canvas/Answers/Answer2/Text \"七天\"\n"
        "expect-active Canvas/Answers/Answer4 false\n"
        "click Canvas/Answers/Answer2\n"
        "seconds 3\n",
        "question");
    ASSERT_FALSE(HasFailure());
    // This round is the last, so the way on is the button to the progress page. It shows 8 seen
    // and 0 due, since the new pair was answered too.
    run("wait-active Canvas/VictoryPanel 20\n"
        "expect-text Canvas/VictoryPanel/Buttons/MainMenu/Label \"看學習紀錄\"\n"
        "click Canvas/VictoryPanel/Buttons/MainMenu\n"
        "seconds 1\n"
        "expect-scene LX_Progress\n"
        "expect-text Canvas/Stats/Seen/Number \"8\"\n"
        "expect-text Canvas/Stats/Due/Number \"0\"\n"
        "expect-text Canvas/Stats/Streak/Number \"1\"\n"  // two days ago, not yesterday, and today

        "expect-count Canvas/Topics/Rows/Row(Clone) 4\n"
        "expect-text Canvas/Topics/Rows/Row(Clone)[0]/Topic \"字和拼音\"\n"
        "expect-text Canvas/Topics/Rows/Row(Clone)[0]/Seen \"4\"\n"
        "expect-text Canvas/Topics/Rows/Row(Clone)[1]/Topic \"日常詞語\"\n"
        // The daily limit of new items is set here, and marked.
        "expect-active Canvas/NewPerDay/Some/Mark true\n"
        "click Canvas/NewPerDay/Few\n"
        "frames 2\n"
        "expect-pref ReviewNewPerDay 5\n"
        "expect-active Canvas/NewPerDay/Few/Mark true\n"
        "expect-active Canvas/NewPerDay/Some/Mark false\n"
        "expect-count Canvas/Topics/Rows/Row(Clone) 4\n"
        "click Canvas/Buttons/Export\n",
        "words and the page");
    ASSERT_FALSE(HasFailure());

    // The schedule moved on, in the file: nothing due today, every item answered once more.
    rt.reset();
    // A fresh store on the closed file, so the checks below see what was written to disk and not
    // what the app had in memory.
    auto reopened = SqlitePrefs::open(prefsFile);
    ASSERT_TRUE(reopened);
    Learning learning(*reopened);
    EXPECT_EQ(learning.dueCount(), 0);
    ASSERT_EQ(learning.items().size(), kItems);
    for (const LearnItem& item : learning.items()) {
        SCOPED_TRACE(item.front);
        // One seeded review and at least one answer today; 人 was also picked wrongly once.
        EXPECT_GE(item.reps, 2);
        EXPECT_GT(Learning::dayOf(item.due), Learning::dayOf(Learning::wallClock()));
        EXPECT_GT(item.introducedDay, 0);
    }
    // The page's table: a header and a line per item.
    ASSERT_EQ(exports->saved.size(), 1u);
    const std::string& csv = exports->saved[0].second;
    EXPECT_NE(exports->saved[0].first.find(".csv"), std::string::npos);
    // Counting line ends counts rows only because no exported column holds a line break. The extra
    // texts do hold some, but they are not a column. 8 items and the header make 9.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), static_cast<long>(kItems + 1));
    EXPECT_NE(csv.find(",字和拼音,LX_GameTextText,人,rén,"), std::string::npos) << csv;
}

}  // namespace
}  // namespace zy
