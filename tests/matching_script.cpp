/*
 * Drives two script files through real scenes loaded from the content directory, each in a fresh
 * Runtime. Services, resource root, input, scene source and random seed are set before the scene
 * loads, and only then does a ScriptRunner load and run its script. Each failure the script
 * collects is reported as a test failure. The first test also destroys the whole Runtime and reads
 * the record back from disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/Script.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/backends/sqlite/SqlitePrefs.h"
#include "platform/core/Runtime.h"
#include "platform/services/Ads.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/services/Speech.h"
#include "platform/ui/Input.h"

namespace zy {
namespace {

namespace fs = std::filesystem;
const fs::path kScripts = fs::path(ZIYOU_TEST_DATA) / ".." / "scripts";

// The script's taps follow the board that this seed lays out.
constexpr uint64_t kSeed = 20;

TEST(MatchingScript, FirstPictureLevelToVictoryStoresTheRecordAndOpensLevelTwo) {
    const fs::path prefsFile =
        fs::temp_directory_path() / ("ziyou-matching-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".db");
    // A record left by an aborted run would hide a missing write; removing a file that does not
    // exist is no error.
    fs::remove(prefsFile);
    {
        Runtime rt;
        std::shared_ptr<Prefs> prefs(SqlitePrefs::open(prefsFile));
        ASSERT_TRUE(prefs);
        rt.setService<Prefs>(prefs);
        rt.setService<Speech>(std::make_shared<RecordingSpeech>());
        rt.setService<Ads>(std::make_shared<RecordingAds>());
        rt.use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
        installInput(rt);
        SceneFileSource scenes(ZIYOU_CONTENT_DIR);
        rt.world().setSceneSource(&scenes);
        // Seeded before the load, so random draws made while the scene starts already follow the
        // seed.
        rt.use<Random>().seed(kSeed);
        ASSERT_TRUE(rt.world().loadSceneNow("LX_MenuMatching"));

        ScriptRunner runner(rt);
        std::string error;
        ASSERT_TRUE(runner.loadFile(kScripts / "matching_game1_victory.zys", &error)) << error;
        std::ostringstream out;
        runner.setOutput(out);
        ScriptResult r = runner.run();
        for (auto& f : r.failures) ADD_FAILURE() << f;
        EXPECT_TRUE(r.ok);
    }
    // Durable once written: a new store on the same file reads it.
    std::shared_ptr<Prefs> reopened(SqlitePrefs::open(prefsFile));
    ASSERT_TRUE(reopened);
    // A missing key reads as the default 0 and fails here.
    EXPECT_FLOAT_EQ(reopened->getFloat("LX_Game1HighScore", 0), 2000);
    // Releases the store before its file is deleted, since some platforms refuse to remove an open
    // file.
    reopened.reset();
    fs::remove(prefsFile);
}

TEST(MatchingScript, AFirstLookAtLevelOneSeesTheBoardHearsATapAndPausesByCall) {
    Runtime rt;
    // Preferences stay in memory, so this test leaves no file behind.
    rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
    rt.use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
    installInput(rt);
    SceneFileSource scenes(ZIYOU_CONTENT_DIR);
    rt.world().setSceneSource(&scenes);
    rt.use<Random>().seed(3);
    ASSERT_TRUE(rt.world().loadSceneNow("LX_Game1"));
    ScriptRunner runner(rt);
    std::string error;
    ASSERT_TRUE(runner.loadFile(kScripts / "matching_game1_looks.zys", &error)) << error;
    std::ostringstream out;
    runner.setOutput(out);
    ScriptResult r = runner.run();
    for (auto& f : r.failures) ADD_FAILURE() << f;
    EXPECT_TRUE(r.ok);
}

}  // namespace
}  // namespace zy
