/*
 * Pins the names under which the shell components, their fields and their operations can be found
 * in the Registry. Each type is looked up by its string, and the names in its TypeInfo are
 * compared with a written list. The comparison is exact and ordered, so adding, renaming or moving
 * a declaration means changing the table here as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Registry.h"

namespace zy {
namespace {

// Scenes reach these components only by name, so a missing or misspelt declaration is a real fault.
TEST(ShellRegistry, EveryShellComponentOffersItsFieldsAndOperationsByName) {
    // Types in one row must offer identical lists; a type that differs by a single name needs a
    // row of its own.
    struct Case {
        std::vector<const char*> types;
        std::vector<const char*> fields;
        std::vector<const char*> ops;
    };
    const std::vector<const char*> loaderFields{"loadDelay", "urlName", "levelName", "soundLoad", "soundSourceTag", "soundSource"};
    const std::vector<const char*> loaderOps{"LoadURL", "LoadLevel", "RestartLevel", "StartGame",
                                             "ExecuteLoadURL", "ExecuteLoadLevel", "ExecuteRestartLevel"};
    // JumbleLoadLevel has the common loader operations plus one. ExitApp is appended at the end
    // because its place in the list is compared too.
    std::vector<const char*> jumbleLoaderOps = loaderOps;
    jumbleLoaderOps.push_back("ExitApp");
    // An empty list is a claim as well: such a type must offer no fields or no operations at all.
    const std::vector<Case> cases{
        {{"DuoLoadLevel", "BrainLoadLevel"}, loaderFields, loaderOps},
        {{"JumbleLoadLevel"}, loaderFields, jumbleLoaderOps},
        {{"backButton", "HandlingBack", "HighScore", "LevelScript", "LevelScriptS", "LevelScriptT"}, {}, {}},
        {{"BrainPause"}, {"pauseOnStart"}, {"Pause", "Resume"}},
        {{"DuoToggleSound", "JumbleToggleSound", "BrainToggleSound"},
         {"soundObjectTag", "soundObject", "playerPref", "volumeOn", "volumeOff", "spriteOn", "spriteOff"},
         {"SetSound", "ToggleSound", "StartSound"}},
        {{"DuoGlobalMusic", "JumbleGlobalMusic", "BrainGlobalMusic"}, {"musicTag"}, {}},
        {{"JumblePlaySound"}, {"sound", "playOnStart", "playOnClick", "soundSourceTag"}, {"PlaySound"}},
        {{"BrainPlaySound"}, {"sound", "soundSourceTag", "playOnStart", "pitchRange"}, {"PlaySound"}},
        {{"DuoSelectButton", "JumbleSelectButton", "BrainSelectButton"}, {"selectedButton", "forceSelect"}, {"RevertSelection"}},
        {{"BrainAnimateUI"}, {"introAnimation", "playOnEnabled"}, {"PlayAnimation"}},
        {{"BrainAnimateColors"},
         {"colorList", "colorIndex", "changeTime", "changeTimeCount", "changeSpeed", "isPaused", "isLooping", "randomColor"},
         {"SetColor", "Pause"}},
        {{"ServiceBootstrap"}, {"appId", "bannerAdUnitId"}, {}},
        {{"LevelBadge"}, {"previousLevel", "button", "loader", "lock", "passed", "best", "notice"}, {"ShowLocked"}},
        {{"Flash"}, {"duration", "rise", "popFrom", "popTime", "fadeOut", "destroyAtEnd", "unscaled"}, {"Play"}},
        {{"Confetti"}, {"count", "duration", "pieceSize", "colors"}, {}},
        {{"FocusRing"}, {"margin", "boardCursor"}, {}},
        {{"SceneFade"}, {"fadeIn"}, {"FadeOut"}},
    };
    for (const Case& c : cases)
        for (const char* type : c.types) {
            SCOPED_TRACE(type);
            const TypeInfo* info = Registry::find(type);
            // info is dereferenced next, so an unregistered type ends the test here and the types
            // after it are not checked.
            ASSERT_NE(info, nullptr);
            // The names are copied into std::string so that the vectors compare text; vectors of
            // const char* would compare addresses.
            std::vector<std::string> fields, ops;
            for (auto& f : info->fields) fields.push_back(f.name);
            for (auto& o : info->ops) ops.push_back(o.name);
            EXPECT_EQ(fields, std::vector<std::string>(c.fields.begin(), c.fields.end()));
            EXPECT_EQ(ops, std::vector<std::string>(c.ops.begin(), c.ops.end()));
        }
    // The table covers names only. This line adds that Pause on BrainAnimateColors takes an
    // argument.
    EXPECT_TRUE(Registry::find("BrainAnimateColors")->op("Pause")->param.present);
}

}  // namespace
}  // namespace zy
