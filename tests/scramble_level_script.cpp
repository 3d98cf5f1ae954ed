#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Script.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/backends/sqlite/SqlitePrefs.h"
#include "platform/core/Runtime.h"
#include "platform/services/Ads.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/services/Share.h"
#include "platform/services/Speech.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "scramble/JumbleGameController.h"

namespace zy {
namespace {

const std::filesystem::path kScripts = std::filesystem::path(ZIYOU_TEST_DATA) / ".." / "scripts";

// The first scrambled-word level played from its menu with the real content, solved by taps on the
// letters as a player would. The taps are worked out from the letters on screen, so the test does not
// depend on how the seed shuffles the words.
class ScrambleLevelScript : public ::testing::Test {
protected:
    void SetUp() override {
        // One file per test: the runner may play the tests of this file side by side.
        const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
        prefsFile = std::filesystem::temp_directory_path() /
                    ("ziyou-scramble-" + std::string(unit.current_test_info()->name()) + "-" +
                     std::to_string(unit.random_seed()) + ".db");
        std::filesystem::remove(prefsFile);
        rt = std::make_unique<Runtime>();
        std::shared_ptr<Prefs> prefs(SqlitePrefs::open(prefsFile));
        ASSERT_TRUE(prefs);
        rt->setService<Prefs>(prefs);
        rt->setService<Speech>(speech);
        rt->setService<Ads>(std::make_shared<RecordingAds>());
        rt->use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
        installInput(*rt);
        scenes = std::make_unique<SceneFileSource>(ZIYOU_CONTENT_DIR);
        rt->world().setSceneSource(scenes.get());
        rt->use<Random>().seed(11);
    }
    void TearDown() override {
        rt.reset();
        std::filesystem::remove(prefsFile);
    }

    void run(const std::string& text, const std::string& name) {
        ScriptRunner runner(*rt);
        std::string error;
        ASSERT_TRUE(runner.loadText(text, name, &error)) << error;
        std::ostringstream out;
        runner.setOutput(out);
        ScriptResult r = runner.run();
        for (auto& f : r.failures) ADD_FAILURE() << f;
    }
    void runFile(const std::string& file) {
        ScriptRunner runner(*rt);
        std::string error;
        ASSERT_TRUE(runner.loadFile(kScripts / file, &error)) << error;
        ScriptResult r = runner.run();
        for (auto& f : r.failures) ADD_FAILURE() << f;
    }

    JumbleGameController* controller() const {
        SceneObject* gc = rt->world().findWithTag("GameController");
        return gc ? gc->get<JumbleGameController>() : nullptr;
    }
    std::vector<SceneObject*> letters() const {
        std::vector<SceneObject*> out;
        if (SceneObject* grid = rt->world().find("Canvas/LettersGrid"))
            for (SceneObject* c : grid->children())
                if (c->activeSelf() && !c->destroyPending()) out.push_back(c);
        return out;
    }
    static std::string label(SceneObject* letter) { return letter->findChild("Text")->get<Text>()->text; }
    static std::string tap(SceneObject* o) {
        Vec2 c = o->transform().worldRect().center();
        return "tap " + std::to_string(c.x) + " " + std::to_string(c.y) + "\n";
    }

    // Taps the letters of the word in play into their order.
    void solveCurrentWord() {
        const std::string answer = controller()->currentWord;
        std::vector<std::string> pieces;
        for (size_t i = 0; i + 3 <= answer.size(); i += 3) pieces.push_back(answer.substr(i, 3));
        for (size_t i = 0; i < pieces.size(); ++i) {
            std::vector<SceneObject*> ls = letters();
            if (label(ls[i]) == pieces[i]) continue;
            size_t j = i + 1;
            while (j < ls.size() && label(ls[j]) != pieces[i]) ++j;
            ASSERT_LT(j, ls.size());
            run(tap(ls[i]) + tap(ls[j]) + "seconds 0.6\n", "swap");
        }
    }

    std::filesystem::path prefsFile;
    std::shared_ptr<RecordingSpeech> speech = std::make_shared<RecordingSpeech>();
    std::unique_ptr<Runtime> rt;
    std::unique_ptr<SceneFileSource> scenes;
};

// A keyboard player sees one ring, on what Enter would press: on the letters the board's cursor;
// after a solve the ring around 下一題 and no cursor; on the pause menu the ring alone.
TEST_F(ScrambleLevelScript, AKeyboardPlayerSeesOneRingOnWhatEnterWouldPress) {
    ASSERT_TRUE(rt->world().loadSceneNow("LX_GameWord"));
    run("frames 2\npress Submit\nframes 1\nrelease Submit\nseconds 1.5\nnavigate right\nframes 1\n", "start");
    SceneObject* cursor = rt->world().find("Canvas/Cursor");
    ASSERT_NE(cursor, nullptr) << "the board's cursor shows on the letters";
    const std::string answer = controller()->currentWord;
    // Swaps by keys: select a letter, Enter, select the other, Enter.
    for (size_t i = 0; i + 3 <= answer.size(); i += 3) {
        std::vector<SceneObject*> ls = letters();
        const size_t at = i / 3;
        if (label(ls[at]) == answer.substr(i, 3)) continue;
        size_t j = at + 1;
        while (j < ls.size() && label(ls[j]) != answer.substr(i, 3)) ++j;
        ASSERT_LT(j, ls.size());
        run("select Canvas/LettersGrid/Letter(Clone)[" + std::to_string(at) + "]\npress Submit\nframes 1\nrelease Submit\n"
            "select Canvas/LettersGrid/Letter(Clone)[" + std::to_string(j) + "]\npress Submit\nframes 1\nrelease Submit\n"
            "seconds 0.6\n", "swap");
    }
    run("seconds 1.5\nexpect-selected Canvas/QuestionPanel/ButtonNext\nexpect-active Canvas/Cursor false\n"
        "navigate down\nframes 1\nnavigate left\nframes 1\nnavigate right\nframes 1\n", "solved");
    auto ringAround = [&](const char* path) {
        SceneObject* ring = rt->world().find("Canvas/FocusRing");
        SceneObject* target = rt->world().find(path);
        ASSERT_TRUE(ring && target);
        ASSERT_TRUE(ring->get<Image>()->enabled()) << "the ring shows";
        const Rect r = ring->transform().worldRect(), t = target->transform().worldRect();
        EXPECT_NEAR(r.center().x, t.center().x, 1) << "around " << path;
        EXPECT_NEAR(r.center().y, t.center().y, 1) << "around " << path;
        EXPECT_GT(r.w, t.w);
        EXPECT_GT(r.h, t.h);
    };
    {
        SCOPED_TRACE("after the solve");
        run("expect-selected Canvas/QuestionPanel/ButtonNext\nexpect-active Canvas/Cursor false\n", "solved");
        ringAround("Canvas/QuestionPanel/ButtonNext");
    }
    {
        SCOPED_TRACE("paused");
        run("press Cancel\nkey-press 27\nframes 1\nrelease Cancel\nkey-release 27\nframes 2\n"
            "expect-selected Canvas/PausePanel/Buttons/Resume\n"
            "expect-active Canvas/Cursor false\n", "pause");
        ringAround("Canvas/PausePanel/Buttons/Resume");
    }
}

TEST_F(ScrambleLevelScript, SolvesTheFirstLevelBySwapsAndKeepsTheRecord) {
    ASSERT_TRUE(rt->world().loadSceneNow("LX_WordMenu"));
    runFile("scramble_word_start.zys");
    ASSERT_FALSE(HasFailure());

    std::vector<std::string> solved;
    for (int question = 0; question < 8; ++question) {
        SCOPED_TRACE("question " + std::to_string(question + 1));
        run("seconds 1\n", "settle");
        JumbleGameController* ctl = controller();
        ASSERT_NE(ctl, nullptr);
        const std::string answer = ctl->currentWord;
        ASSERT_FALSE(answer.empty());
        // Every character of these words takes three bytes.
        ASSERT_EQ(letters().size(), answer.size() / 3);
        solveCurrentWord();
        ASSERT_FALSE(HasFailure());
        const float before = static_cast<float>(question) * 100;
        EXPECT_FLOAT_EQ(ctl->score, before + 100);
        solved.push_back(answer);
        run("expect-speech \"" + answer + "\"\nseconds 1\nexpect-active Canvas/QuestionPanel/ButtonNext true\n"
            "click Canvas/QuestionPanel/ButtonNext\n",
            "next");
    }
    runFile("scramble_word_end.zys");

    // Each word was queued to be spoken right after a stop, once solved.
    std::vector<std::string> queued;
    for (size_t i = 0; i < speech->calls.size(); ++i)
        if (speech->calls[i].rfind("queue ", 0) == 0) {
            EXPECT_GT(i, 0u);
            if (i > 0) {
                EXPECT_EQ(speech->calls[i - 1], "stop");
            }
            queued.push_back(speech->calls[i].substr(6));
        }
    EXPECT_EQ(queued, solved);

    // The record survives the store being reopened.
    rt.reset();
    auto reopened = SqlitePrefs::open(prefsFile);
    ASSERT_TRUE(reopened);
    EXPECT_FLOAT_EQ(reopened->getFloat("LX_GameWordHighScore", 0), 800);
}

// No clock runs while a panel covers the board, the pause key never leaves a panel over a running
// game, a panel that comes while paused pops in on real time, and a shared picture is announced
// with a way to open it.
TEST_F(ScrambleLevelScript, PanelsOverTheBoardHoldTheClockAndTheKeysNeverLeaveOneOverARunningGame) {
    ASSERT_TRUE(rt->world().loadSceneNow("LX_GameWord"));
    // The start panel pops in although the game waits paused behind it.
    SceneObject* box = rt->world().find("Canvas/StartPanel/Box");
    ASSERT_NE(box, nullptr);
    run("frames 6\n", "pop");
    const float midway = box->transform().localScale().x;
    EXPECT_GT(midway, 0.85f) << "the pop-in stands still";
    EXPECT_NE(midway, 1.0f);
    run("seconds 0.3\n", "pop");
    EXPECT_FLOAT_EQ(box->transform().localScale().x, 1.0f);

    runFile("scramble_panels.zys");
    JumbleGameController* ctl = controller();
    ASSERT_NE(ctl, nullptr);
    run("seconds 2\n", "play");
    EXPECT_LT(ctl->timeLeft, ctl->time) << "the game runs once started";

    solveCurrentWord();
    run("seconds 1\nexpect-active Canvas/QuestionPanel/ButtonNext true\n", "solved");
    const float left = ctl->timeLeft;
    // Escape on the solved word opens the pause menu, and escape again closes it, as Enter on its
    // selected button does: back to the word still waiting.
    const std::string escape = "press Cancel\nkey-press 27\nframes 1\nrelease Cancel\nkey-release 27\nframes 1\n";
    run(escape + "expect-active Canvas/PausePanel true\nexpect-selected Canvas/PausePanel/Buttons/Resume\n" + escape +
            "expect-active Canvas/PausePanel false\nseconds 2\nexpect-active Canvas/QuestionPanel/ButtonNext true\n" + escape +
            "expect-active Canvas/PausePanel true\npress Submit\nframes 1\nrelease Submit\nframes 1\n"
            "expect-active Canvas/PausePanel false\nseconds 2\nexpect-active Canvas/QuestionPanel/ButtonNext true\n",
        "pause");
    EXPECT_FLOAT_EQ(ctl->timeLeft, left) << "no clock behind the solved word";

    // Sharing: the notice says where the picture went, shows it on request, and goes by itself.
    auto* share = dynamic_cast<RecordingShare*>(&rt->use<Share>());
    ASSERT_NE(share, nullptr);
    const std::filesystem::path saved = std::filesystem::temp_directory_path() / ("ziyou-shot-" + std::to_string(::getpid()) + ".png");
    {
        // A picture of one orange pixel, as the share service would have written it.
        static const unsigned char png[] = {
            0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
            0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
            0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xdf, 0xc0, 0x00, 0x00, 0x04, 0x01, 0x01, 0x80, 0xc5,
            0x2a, 0x18, 0x5d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
        std::ofstream(saved, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    }
    share->savedFile = saved.string();
    run("click Canvas/QuestionPanel/ButtonShare\nframes 1\nexpect-share screenshot\nexpect-active Canvas/ShareNotice true\n"
        "expect-text Canvas/ShareNotice/Text \"已存到圖片資料夾\"\n"
        "expect-text Canvas/ShareNotice/File \"" + saved.filename().string() + "\"\n"
        "click Canvas/ShareNotice/Open\nframes 1\nexpect-active Canvas/SharedPicture true\n",
        "share");
    SceneObject* picture = rt->world().find("Canvas/SharedPicture/Picture");
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->get<Image>()->sprite, nullptr);
    EXPECT_EQ(picture->get<Image>()->sprite->path, saved.string()) << "the saved picture itself";
    run("seconds 5\nexpect-active Canvas/SharedPicture true\nclick Canvas/SharedPicture/Close\nframes 1\n"
        "expect-active Canvas/ShareNotice false\n",
        "share");
    run("click Canvas/QuestionPanel/ButtonShare\nframes 1\nexpect-active Canvas/ShareNotice true\nseconds 4.2\n"
        "expect-active Canvas/ShareNotice false\n",
        "share");
    std::filesystem::remove(saved);
    share->failure = "圖片資料夾無法建立";
    run("click Canvas/QuestionPanel/ButtonShare\nframes 1\nexpect-text Canvas/ShareNotice/Text \"沒有存到圖片\"\n"
        "expect-text Canvas/ShareNotice/File \"圖片資料夾無法建立\"\nexpect-active Canvas/ShareNotice/Open false\n",
        "share");

    run("click Canvas/QuestionPanel/ButtonNext\nseconds 1\n", "next");
    EXPECT_LT(ctl->timeLeft, left);
}

// Every level can be won by a player who solves each word, and its best game reaches the record that
// opens the next level (600).
TEST_F(ScrambleLevelScript, EveryLevelCanBeWonAndOpensTheNext) {
    struct Level {
        const char* scene;
        float best;  // questions per level × the levels the list fills, 100 points each
    };
    const Level levels[] = {{"LX_GameWord", 800},  {"LX_GameWord2", 800}, {"LX_GameWord3", 900},
                            {"LX_GameWord4", 1200}, {"LX_GameWord5", 900}, {"LX_GameWord6", 900},
                            {"LX_GameWord7", 900}};
    for (const Level& level : levels) {
        SCOPED_TRACE(level.scene);
        ASSERT_TRUE(rt->world().loadSceneNow(level.scene));
        rt->frame(1.0f / 60);
        SceneObject* start = rt->world().find("Canvas/StartPanel/Box/Start");
        ASSERT_NE(start, nullptr);
        start->get<Button>()->click();
        JumbleGameController* ctl = controller();
        ASSERT_NE(ctl, nullptr);
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) rt->frame(1.0f / 60);
        };
        int questions = 0;
        while (!ctl->isGameOver && questions < 40) {
            frames(40);
            if (ctl->isGameOver) break;
            const std::string answer = ctl->completeWord;
            std::vector<std::string> pieces;
            if (answer.find(' ') != std::string::npos) {
                for (size_t p = 0; p <= answer.size();) {
                    size_t end = std::min(answer.find(' ', p), answer.size());
                    pieces.push_back(answer.substr(p, end - p));
                    p = end + 1;
                }
            } else {
                for (size_t i = 0; i + 3 <= answer.size(); i += 3) pieces.push_back(answer.substr(i, 3));
            }
            ASSERT_EQ(letters().size(), pieces.size()) << answer;
            for (size_t i = 0; i < pieces.size(); ++i) {
                std::vector<SceneObject*> ls = letters();
                if (label(ls[i]) == pieces[i]) continue;
                size_t j = i + 1;
                while (j < ls.size() && label(ls[j]) != pieces[i]) ++j;
                ASSERT_LT(j, ls.size()) << answer;
                ls[i]->get<Button>()->click();
                ls[j]->get<Button>()->click();
                frames(30);
            }
            ++questions;
            ASSERT_FLOAT_EQ(ctl->score, 100.0f * static_cast<float>(questions)) << answer;
            frames(60);
            SceneObject* next = rt->world().find("Canvas/QuestionPanel/ButtonNext");
            ASSERT_NE(next, nullptr) << answer;
            next->get<Button>()->click();
        }
        frames(120);
        EXPECT_TRUE(rt->world().find("Canvas/VictoryPanel")) << "no victory after " << questions << " questions";
        EXPECT_FLOAT_EQ(ctl->score, level.best);
        EXPECT_GE(rt->use<Prefs>().getFloat(std::string(level.scene) + "HighScore", 0), 600);
    }
}

}  // namespace
}  // namespace zy

namespace zy {
namespace {

// The level menu shows what the records mean: a lock on each button that cannot be pressed, the best
// score on each played level, and on a tap of a locked one the level that opens it.
TEST_F(ScrambleLevelScript, LevelMenuShowsLocksBestScoresAndWhyALevelIsLocked) {
    ASSERT_TRUE(rt->world().loadSceneNow("LX_WordMenu"));
    run("set-pref LX_GameWordHighScore 700\n"
        "load LX_WordMenu\n"
        "frames 2\n"
        "expect-active Canvas/Levels/Button1/Lock false\n"
        "expect-text Canvas/Levels/Button1/Best \"最高 700\"\n"
        "expect-interactable Canvas/Levels/Button2 true\n"
        "expect-active Canvas/Levels/Button2/Lock false\n"
        "expect-text Canvas/Levels/Button2/Best \"\"\n"
        "expect-interactable Canvas/Levels/Button3 false\n"
        "expect-active Canvas/Levels/Button3/Lock true\n"
        "expect-active Canvas/LockedNotice false\n"
        "click Canvas/Levels/Button3\n"
        "expect-active Canvas/LockedNotice true\n"
        "expect-text Canvas/LockedNotice/Text \"先過第 2 關\"\n"
        "click Canvas/Levels/Button6\n"
        "expect-text Canvas/LockedNotice/Text \"先過第 5 關\"\n"
        "seconds 1\n"
        "expect-scene LX_WordMenu\n"
        "seconds 1.5\n"
        "expect-active Canvas/LockedNotice false\n",
        "locks");
}

}  // namespace
}  // namespace zy
