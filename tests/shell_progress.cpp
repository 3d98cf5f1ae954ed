/*
 * Checks how stored records turn into open level buttons and into the record label of the start
 * menu. Each case fills a store with records, builds a small scene holding the component under
 * test, runs one frame so that the component does its work, and then reads the buttons or the
 * label. The Runtime is shared by the cases of a test, so each case puts in a new store before it
 * builds its scene.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "shell/HighScore.h"
#include "shell/LevelUnlock.h"

namespace zy {
namespace {

class ShellProgress : public ::testing::Test {
protected:
    void SetUp() override { rt.setService<Prefs>(prefs); }
    Runtime rt;
    std::shared_ptr<MemoryPrefs> prefs = std::make_shared<MemoryPrefs>();
};

TEST_F(ShellProgress, TheHighestPassedLevelOpensTheButtonsUpToTheNextOne) {
    struct Case {
        const char* type;
        std::map<std::string, float> records;
        std::set<int> opened;
        std::set<int> missing = {};  // button objects the menu lacks
    };
    // The pass marks are 1800 for LevelScript, 2000 for LevelScriptS and 600 for LevelScriptT,
    // each reached by an equal score and missed by one just below. The highest passed level
    // decides alone: 1800 in LX_Game5 opens buttons 2 to 6 although LX_Game1 has just 10. Keys
    // outside a menu's range, such as LX_Game12 or LX_GameTextText1, open nothing, and a button
    // the menu lacks does not stop those after it.
    const std::vector<Case> cases{
        {"LevelScript", {}, {}},
        {"LevelScript", {{"LX_Game1HighScore", 1799.9f}}, {}},
        {"LevelScript", {{"LX_Game1HighScore", 1800}}, {2}},
        {"LevelScript", {{"LX_Game5HighScore", 1800}, {"LX_Game1HighScore", 10}}, {2, 3, 4, 5, 6}},
        {"LevelScript", {{"LX_Game3HighScore", 2500}, {"LX_Game7HighScore", 1799}}, {2, 3, 4}},
        {"LevelScript", {{"LX_Game9HighScore", 1800}}, {2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"LevelScript", {{"LX_Game9HighScore", 1800}}, {2, 3, 4, 6, 7, 8, 9, 10}, {5}},
        {"LevelScript", {{"LX_Game10HighScore", 1800}}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"LevelScript", {{"LX_Game11HighScore", 1800}}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"LevelScript", {{"LX_GameHighScore", 5000}, {"LX_Game12HighScore", 5000}}, {}},
        {"LevelScriptS", {{"LX_GameTextTextHighScore", 2000}}, {2}},
        {"LevelScriptS", {{"LX_GameTextText1HighScore", 2000}}, {}},
        {"LevelScriptS", {{"LX_GameTextText2HighScore", 1999.99f}}, {}},
        {"LevelScriptS", {{"LX_GameTextText4HighScore", 2000}}, {2, 3, 4, 5}},
        {"LevelScriptS", {{"LX_GameTextText8HighScore", 2000}}, {2, 3, 4, 5, 6, 7, 8, 9}},
        {"LevelScriptS", {{"LX_GameTextText9HighScore", 9000}}, {}},
        {"LevelScriptT", {{"LX_GameWordHighScore", 600}}, {2}},
        {"LevelScriptT", {{"LX_GameWord1HighScore", 600}}, {}},
        {"LevelScriptT", {{"LX_GameWord3HighScore", 600}, {"LX_GameWordHighScore", 0}}, {2, 3, 4}},
        // The short sentences (LX_GameWord5) come before the idioms (LX_GameWord4), each keeping its
        // record, so a player who passed either keeps every level that was open.
        {"LevelScriptT", {{"LX_GameWord5HighScore", 601}}, {2, 3, 4, 5}},
        {"LevelScriptT", {{"LX_GameWord4HighScore", 600}}, {2, 3, 4, 5, 6}},
        {"LevelScriptT", {{"LX_GameWord4HighScore", 599.9f}}, {}},
        {"LevelScriptT", {{"LX_GameWord6HighScore", 600}}, {2, 3, 4, 5, 6, 7}},
        {"LevelScriptT", {{"LX_GameWord7HighScore", 5000}}, {}},
    };
    for (const Case& c : cases) {
        std::string trace = c.type;
        for (auto& [k, v] : c.records) trace += " " + k + "=" + std::to_string(v);
        SCOPED_TRACE(trace);
        // A new store keeps the records of earlier cases out. It must be handed to the Runtime
        // again, which otherwise goes on using the old one.
        prefs = std::make_shared<MemoryPrefs>();
        rt.setService<Prefs>(prefs);
        for (auto& [k, v] : c.records) prefs->setFloat(k, v);

        std::map<int, Button*> buttons;
        rt.world().buildScene("LX_Levels", [&](World& w) {
            // The highest button a case opens is 12, so the thirteenth shows when a script opens
            // one too many.
            for (int i = 1; i <= 13; ++i) {
                if (c.missing.count(i)) continue;
                auto* b = w.create("Button" + std::to_string(i))->add<Button>();
                // The first level starts open and the rest shut, so every other button found open
                // below was opened by the script.
                b->interactable = i == 1;
                buttons[i] = b;
            }
            // The type comes from the case as a name, so one loop serves all three scripts. The
            // name must be registered, since the result is dereferenced unchecked.
            w.create("Menu")->add(*Registry::find(c.type));
        });
        rt.frame(1 / 60.f);

        std::set<int> opened;
        for (auto& [i, b] : buttons)
            if (i > 1 && b->interactable) opened.insert(i);
        EXPECT_EQ(opened, c.opened);
        // No case lists button 1 as missing; if one did, this lookup would insert a null pointer
        // and crash.
        EXPECT_TRUE(buttons[1]->interactable);
    }
}

TEST_F(ShellProgress, TheStartMenuLabelShowsTheVerticalGamesRecord) {
    struct Case {
        bool stored;
        float record;
        const char* shown;
    };
    // Covers no record at all, a whole number shown without decimals, and a fraction shown without
    // trailing zeros.
    for (const Case& c : {Case{false, 0, "0"}, Case{true, 1800, "1800"}, Case{true, 37.5f, "37.5"}}) {
        SCOPED_TRACE(c.shown);
        prefs = std::make_shared<MemoryPrefs>();
        rt.setService<Prefs>(prefs);
        if (c.stored) prefs->setFloat("LX_GameVerticalHighScore", c.record);
        Text* label = nullptr;
        rt.world().buildScene("LX_StartMenu", [&](World& w) {
            label = w.create("HighScore")->add<Text>();
            // A text the component would not write itself, so the 0 expected without a record
            // proves that the label was set.
            label->text = "-";
            w.create("Records")->add<HighScore>();
        });
        rt.frame(1 / 60.f);
        EXPECT_EQ(label->text, c.shown);
    }
}

TEST_F(ShellProgress, AMenuWithoutTheLabelOrButtonsIsLeftAsItIs) {
    // A passing record, so the level script has buttons it would open and has to cope with finding
    // none.
    prefs->setFloat("LX_Game9HighScore", 9000);
    rt.world().buildScene("Bare", [&](World& w) {
        w.create("Records")->add<HighScore>();
        w.create("Menu")->add<LevelScript>();
    });
    rt.frame(1 / 60.f);
    // The reference to the label stays empty, and the frame above must get by without it.
    EXPECT_FALSE(rt.world().findComponent<HighScore>()->hs);
}

}  // namespace
}  // namespace zy
