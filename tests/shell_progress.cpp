/*
 * Checks which levels a menu opens, and what a record label shows, for a given set of stored high
 * scores. The tests put records into a MemoryPrefs that the Runtime holds as its Prefs service,
 * get a scene into the world, run one frame and read what the components left on the buttons or
 * the label. The records have to be in place before that frame, because nothing is read again
 * later. The ShellProgress tests build small scenes in code, while the LevelMenus test loads the
 * scene files, so it also depends on the order of the buttons in them.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "shell/HighScore.h"
#include "shell/LevelUnlock.h"
#include "shell/SceneLoader.h"

namespace zy {
namespace {

class ShellProgress : public ::testing::Test {
protected:
    // Both members are already initialised when this runs, so prefs is a valid store even though
    // it is declared after rt. A test that swaps prefs for a new store must call setService again.
    void SetUp() override { rt.setService<Prefs>(prefs); }
    Runtime rt;
    std::shared_ptr<MemoryPrefs> prefs = std::make_shared<MemoryPrefs>();
};

TEST_F(ShellProgress, ALevelOpensWhenTheOneBeforeItPassedOrItHasARecord) {
    // The type is a Registry name, not a C++ type, so one table covers three components. The
    // opened set lists only buttons after the first, which is checked on its own below.
    struct Case {
        const char* type;
        std::map<std::string, float> records;
        std::set<int> opened;
        std::set<int> missing = {};  // button objects the menu lacks
    };
    // Buttons in menu order: LevelScript 1 LX_Game1, 2 LX_Game11, 3 LX_Game2, 4 LX_Game3, 5 LX_Game12,
    // 6 LX_Game6, 7 LX_Game4, ... 12 LX_Game10.
    const std::vector<Case> cases{
        {"LevelScript", {}, {}},
        // The two 注音 levels come first.
        {"LevelScript", {{"LX_GameZhuyinHighScore", 1799.9f}}, {}},
        {"LevelScript", {{"LX_GameZhuyinHighScore", 1800}}, {2}},
        {"LevelScript", {{"LX_GameZhuyin2HighScore", 1800}}, {2, 3}},
        {"LevelScript", {{"LX_Game1HighScore", 1800}}, {3, 4}},
        {"LevelScript", {{"LX_Game11HighScore", 1800}}, {4, 5}},
        // A record below the threshold keeps its own level open and opens nothing after it.
        {"LevelScript", {{"LX_Game3HighScore", 10}}, {6}},
        {"LevelScript", {{"LX_Game3HighScore", 2500}, {"LX_Game7HighScore", 1799}}, {6, 7, 11}},
        {"LevelScript", {{"LX_Game9HighScore", 1800}}, {13, 14}},
        {"LevelScript", {{"LX_Game9HighScore", 1800}}, {13}, {14}},
        {"LevelScript", {{"LX_Game10HighScore", 1800}}, {14}},
        {"LevelScript", {{"LX_GameHighScore", 5000}, {"LX_Game13HighScore", 5000}}, {}},
        // The tones, then 注音 before pinyin.
        {"LevelScriptS", {{"LX_GameTonesHighScore", 2000}}, {2}},
        {"LevelScriptS", {{"LX_GameTextText4HighScore", 2000}}, {2, 3}},
        {"LevelScriptS", {{"LX_GameTextTextHighScore", 2000}}, {3, 4}},
        {"LevelScriptS", {{"LX_GameTextText1HighScore", 2000}}, {}},
        {"LevelScriptS", {{"LX_GameTextText2HighScore", 1999.99f}}, {4}},
        {"LevelScriptS", {{"LX_GameTextText2HighScore", 2000}}, {4, 5}},
        {"LevelScriptS", {{"LX_GameTextText9HighScore", 2000}}, {11, 12}},
        {"LevelScriptS", {{"LX_GameTextText5HighScore", 9000}}, {12}},
        {"LevelScriptS", {{"LX_GameTextText10HighScore", 2000}}, {7, 8}},
        {"LevelScriptS", {{"LX_GameTextText12HighScore", 9000}}, {}},
        {"LevelScriptT", {{"LX_GameWordHighScore", 600}}, {2}},
        {"LevelScriptT", {{"LX_GameWord1HighScore", 600}}, {}},
        {"LevelScriptT", {{"LX_GameWord3HighScore", 600}, {"LX_GameWordHighScore", 0}}, {3, 4}},
        {"LevelScriptT", {{"LX_GameWord5HighScore", 601}}, {4, 5}},
        {"LevelScriptT", {{"LX_GameWord7HighScore", 600}}, {6, 7}},
        {"LevelScriptT", {{"LX_GameWord4HighScore", 599.9f}}, {7}},
        {"LevelScriptT", {{"LX_GameWord8HighScore", 5000}}, {}},
    };
    for (const Case& c : cases) {
        std::string trace = c.type;
        // The records go into the trace because many rows share a type, and the type alone would
        // not tell which row failed.
        for (auto& [k, v] : c.records) trace += " " + k + "=" + std::to_string(v);
        SCOPED_TRACE(trace);
        // The runtime is shared by all the rows, so each row gets an empty store; otherwise
        // records of earlier rows would open buttons here too. Assigning prefs changes only the
        // fixture's pointer, and the next call hands the new store to the runtime.
        prefs = std::make_shared<MemoryPrefs>();
        rt.setService<Prefs>(prefs);
        for (auto& [k, v] : c.records) prefs->setFloat(k, v);

        std::map<int, Button*> buttons;
        rt.world().buildScene("LX_Levels", [&](World& w) {
            for (int i = 1; i <= 14; ++i) {
                // A skipped button never enters the map either, so it can't turn up in the opened
                // set.
                if (c.missing.count(i)) continue;
                auto* b = w.create("Button" + std::to_string(i))->add<Button>();
                // Only the first button starts open. Any other one found open after the frame was
                // therefore opened by the menu component, not by the setup.
                b->interactable = i == 1;
                buttons[i] = b;
            }
            // The menu component is attached through its registered TypeInfo, as a scene file
            // would name it. The result of find is dereferenced unchecked, so every type in the
            // table must be registered.
            w.create("Menu")->add(*Registry::find(c.type));
        });
        // One frame is all the component gets to read the records and set the buttons.
        rt.frame(1 / 60.f);

        std::set<int> opened;
        // Collects the open buttons by number and compares the whole set, so a button opened by
        // mistake fails as surely as one left closed.
        for (auto& [i, b] : buttons)
            if (i > 1 && b->interactable) opened.insert(i);
        EXPECT_EQ(opened, c.opened);
        // The first level must stay open in every row, even where no record exists.
        EXPECT_TRUE(buttons[1]->interactable);
    }
}

// The shipped menus with records a player kept from the order before: a level that was open and
// played stays open, and a level opens that was not open only when the level before it in the new
// order has passed (a first-time player with these records would see the same). Under the old rule
// (the highest passed level opens all the buttons up to the next) the same records in the new order
// would have opened levels such as LX_Game6 (家裡), whose new predecessor was never played.
TEST(LevelMenus, RecordsFromTheOldOrderOpenOnlyWhatTheNewOrderEarns) {
    // The before set is not compared with anything as a whole. It only tells which open levels are
    // new, and those have to show a passed predecessor.
    struct Case {
        const char* menu;
        std::map<std::string, float> records;  // without "HighScore"
        std::set<std::string> before;          // open in the old order
        std::set<std::string> after;
    };
    // The value of pass reaches even the highest threshold, 2000, and low stays under the
    // smallest, 600. The LX_WordMenu rows use 700, which passes there and nowhere else.
    const float pass = 2000, low = 500;
    const std::map<std::string, float> thresholds{{"LX_MenuMatching", 1800}, {"LX_MenuTextText", 2000}, {"LX_WordMenu", 600}};
    // In the row with only LX_Game1 passed, LX_Game11 is open but not in the before set, so the
    // loop below demands a passing record for the level ahead of it. LX_Game1 holds 2000, which is
    // at least 1800. The LX_Game1Relaxed row shows that a record under another key opens nothing,
    // however high it is.
    const std::vector<Case> cases{
        {"LX_MenuMatching", {}, {"LX_Game1"}, {"LX_GameZhuyin"}},
        // The first 注音 level is open to everyone; the second waits for it.
        {"LX_MenuMatching", {{"LX_Game1", pass}}, {"LX_Game1", "LX_Game2"}, {"LX_GameZhuyin", "LX_Game1", "LX_Game11"}},
        {"LX_MenuMatching", {{"LX_Game1", pass}, {"LX_Game2", low}}, {"LX_Game1", "LX_Game2"},
         {"LX_GameZhuyin", "LX_Game1", "LX_Game11", "LX_Game2"}},
        {"LX_MenuMatching", {{"LX_Game1", pass}, {"LX_Game2", pass}, {"LX_Game3", pass}, {"LX_Game4", pass}},
         {"LX_Game1", "LX_Game2", "LX_Game3", "LX_Game4", "LX_Game5"},
         {"LX_GameZhuyin", "LX_Game1", "LX_Game11", "LX_Game2", "LX_Game3", "LX_Game12", "LX_Game4", "LX_Game5"}},
        {"LX_MenuMatching",
         {{"LX_Game1", pass}, {"LX_Game2", pass}, {"LX_Game3", pass}, {"LX_Game4", pass}, {"LX_Game5", pass},
          {"LX_Game6", pass}, {"LX_Game7", pass}, {"LX_Game8", pass}, {"LX_Game9", pass}, {"LX_Game10", low}},
         {"LX_Game1", "LX_Game2", "LX_Game3", "LX_Game4", "LX_Game5", "LX_Game6", "LX_Game7", "LX_Game8", "LX_Game9",
          "LX_Game10"},
         {"LX_GameZhuyin", "LX_Game1", "LX_Game2", "LX_Game3", "LX_Game4", "LX_Game5", "LX_Game6", "LX_Game7", "LX_Game8",
          "LX_Game9", "LX_Game10", "LX_Game11", "LX_Game12"}},
        {"LX_MenuMatching", {{"LX_Game1Relaxed", 9000}}, {"LX_Game1"}, {"LX_GameZhuyin"}},
        {"LX_MenuTextText", {{"LX_GameTextText", pass}, {"LX_GameTextText2", pass}, {"LX_GameTextText3", pass}},
         {"LX_GameTextText", "LX_GameTextText2", "LX_GameTextText3", "LX_GameTextText4"},
         {"LX_GameTones", "LX_GameTextText", "LX_GameTextText2", "LX_GameTextText6", "LX_GameTextText3", "LX_GameTextText11"}},
        {"LX_MenuTextText",
         {{"LX_GameTextText", pass}, {"LX_GameTextText2", pass}, {"LX_GameTextText3", pass}, {"LX_GameTextText4", pass},
          {"LX_GameTextText5", low}},
         {"LX_GameTextText", "LX_GameTextText2", "LX_GameTextText3", "LX_GameTextText4", "LX_GameTextText5"},
         {"LX_GameTones", "LX_GameTextText4", "LX_GameTextText", "LX_GameTextText2", "LX_GameTextText6", "LX_GameTextText3",
          "LX_GameTextText11", "LX_GameTextText5"}},
        {"LX_WordMenu", {{"LX_GameWord", 700}, {"LX_GameWord2", 700}, {"LX_GameWord3", 700}},
         {"LX_GameWord", "LX_GameWord2", "LX_GameWord3", "LX_GameWord5"},
         {"LX_GameWord", "LX_GameWord2", "LX_GameWord3", "LX_GameWord5"}},
        {"LX_WordMenu",
         {{"LX_GameWord", 700}, {"LX_GameWord2", 700}, {"LX_GameWord3", 700}, {"LX_GameWord5", 700}, {"LX_GameWord4", 700}},
         {"LX_GameWord", "LX_GameWord2", "LX_GameWord3", "LX_GameWord5", "LX_GameWord4", "LX_GameWord6"},
         {"LX_GameWord", "LX_GameWord2", "LX_GameWord3", "LX_GameWord5", "LX_GameWord6", "LX_GameWord4"}},
    };
    for (const Case& c : cases) {
        std::string trace = c.menu;
        for (auto& [k, v] : c.records) trace += " " + k + "=" + std::to_string(v);
        SCOPED_TRACE(trace);
        // A new runtime for each row keeps scenes and records of one menu away from the next.
        Runtime rt;
        // The world is given a pointer to this source, so it must still exist when the scene is
        // loaded.
        SceneFileSource scenes{ZIYOU_CONTENT_DIR};
        auto prefs = std::make_shared<MemoryPrefs>();
        rt.setService<Prefs>(prefs);
        rt.world().setSceneSource(&scenes);
        // The suffix is added here, so LX_Game1 is stored as LX_Game1HighScore and LX_Game1Relaxed
        // as LX_Game1RelaxedHighScore.
        for (auto& [k, v] : c.records) prefs->setFloat(k + "HighScore", v);
        // Without the scene nothing below has a meaning, so a failed load ends the test at once.
        ASSERT_TRUE(rt.world().loadSceneNow(c.menu));
        rt.frame(1 / 60.f);

        SceneObject* levels = rt.world().find("Canvas/Levels");
        ASSERT_NE(levels, nullptr);
        std::set<std::string> open;
        // The level's name comes from the button's SceneLoader, not from the object's name, so the
        // sets tell which level a press would load.
        for (SceneObject* b : levels->children()) {
            auto* loader = b->get<SceneLoader>();
            auto* button = b->get<Button>();
            ASSERT_TRUE(loader && button) << b->name();
            if (button->interactable) open.insert(loader->levelName);
        }
        EXPECT_EQ(open, c.after);
        // What opened anew is a level whose predecessor in the menu passed.
        const auto& order = levels->children();
        // Starts at 1 because the first level has no predecessor. Neighbours are taken from the
        // order of the children, which therefore has to be the order of play.
        for (size_t i = 1; i < order.size(); ++i) {
            const std::string level = order[i]->get<SceneLoader>()->levelName;
            const std::string before = order[i - 1]->get<SceneLoader>()->levelName;
            if (open.count(level) && !c.before.count(level)) {
                // The default of 0 makes a level that was never played count as not passed, since
                // every threshold is above 0.
                EXPECT_GE(prefs->getFloat(before + "HighScore", 0), thresholds.at(c.menu))
                    << level << " opened without " << before << " passed";
            }
        }
    }
}

TEST_F(ShellProgress, TheStartMenuLabelShowsTheVerticalGamesRecord) {
    // The stored flag separates a missing record from a stored one; the first row writes nothing
    // and still expects a zero. The other two fix the number format: no decimals for 1800, and
    // 37.5 kept as it is.
    struct Case {
        bool stored;
        float record;
        const char* shown;
    };
    for (const Case& c : {Case{false, 0, "0"}, Case{true, 1800, "1800"}, Case{true, 37.5f, "37.5"}}) {
        SCOPED_TRACE(c.shown);
        prefs = std::make_shared<MemoryPrefs>();
        rt.setService<Prefs>(prefs);
        if (c.stored) prefs->setFloat("LX_GameVerticalHighScore", c.record);
        Text* label = nullptr;
        rt.world().buildScene("LX_StartMenu", [&](World& w) {
            label = w.create("HighScore")->add<Text>();
            // The dash is no expected text, so the label passes only if the component really wrote
            // to it, also in the row that shows 0.
            label->text = "-";
            w.create("Records")->add<HighScore>();
        });
        rt.frame(1 / 60.f);
        EXPECT_EQ(label->text, c.shown);
    }
}

TEST_F(ShellProgress, AMenuWithoutTheLabelOrButtonsIsLeftAsItIs) {
    // A record this high would open buttons if there were some, so the menu code gets as far as
    // looking for them. The frame must then pass without a crash, and hs must stay empty because
    // the scene has no label object.
    prefs->setFloat("LX_Game9HighScore", 9000);
    rt.world().buildScene("Bare", [&](World& w) {
        w.create("Records")->add<HighScore>();
        w.create("Menu")->add<LevelScript>();
    });
    rt.frame(1 / 60.f);
    EXPECT_FALSE(rt.world().findComponent<HighScore>()->hs);
}

}  // namespace
}  // namespace zy
