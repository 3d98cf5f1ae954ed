// The browser's store copies its file to IndexedDB after every change (WebPrefs' flush); the copy
// must see the change, and a refused write must not cost a copy.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/web/WebPrefs.h"
#include "platform/core/Log.h"

namespace zy {
namespace {

TEST(WebPrefs, EveryAcceptedChangeIsFlushedAfterItIsStored) {
    auto inner = std::make_shared<MemoryPrefs>();
    std::vector<std::string> seen;  // what the store held at each flush
    WebPrefs prefs(inner, [&] {
        seen.push_back(inner->hasKey("LX_Game1HighScore") ? std::to_string(static_cast<int>(inner->getFloat("LX_Game1HighScore", 0)))
                                                          : "absent");
    });
    EXPECT_TRUE(prefs.setFloat("LX_Game1HighScore", 300));
    EXPECT_TRUE(prefs.setFloat("LX_Game1HighScore", 450));
    Log::setStderr(false);
    EXPECT_FALSE(prefs.setFloat("LX_Game1HighScore", std::nanf("")));  // refused: nothing to copy
    Log::setStderr(true);
    EXPECT_TRUE(prefs.raiseFloat("LX_Game1HighScore", 200));  // a record only goes up
    EXPECT_TRUE(prefs.raiseFloat("LX_Game1HighScore", 600));
    EXPECT_TRUE(prefs.deleteKey("LX_Game1HighScore"));
    EXPECT_EQ(seen, (std::vector<std::string>{"300", "450", "450", "600", "absent"}));
    EXPECT_FALSE(prefs.hasKey("LX_Game1HighScore"));
    EXPECT_EQ(prefs.getFloat("SoundVolume", 0.5f), 0.5f);
}

TEST(WebPrefs, SaysWhenItsStoreCannotSave) {
    auto inner = std::make_shared<MemoryPrefs>();
    WebPrefs prefs(inner, [] {});
    std::vector<std::string> told;
    prefs.onCannotSave([&](const std::string& reason) { told.push_back(reason); });
    inner->cannotSave("the disk is full");
    EXPECT_EQ(told, std::vector<std::string>{"the disk is full"});
    EXPECT_EQ(prefs.cannotSaveReason(), "the disk is full");
}

}  // namespace
}  // namespace zy
