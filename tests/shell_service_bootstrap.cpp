/*
 * Starts ServiceBootstrap from a loaded scene and checks which speech and ad calls it makes, and
 * in what order. Recording services write each journalled call into one shared list, which makes
 * the order across both services visible. The fixture installs these services before a scene
 * loads; loading creates the component, and the frames that follow let it start up. Banner records
 * are then read from the ads recorder itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Runtime.h"
#include "platform/services/Ads.h"
#include "platform/services/Speech.h"
#include "shell/ServiceBootstrap.h"

namespace zy {
namespace {

// The two recording services writing into one journal, so that the order across them shows.
struct Journal {
    std::vector<std::string> lines;
};

// Each override lets the base class record the call first and then copies that newest record into
// the journal with a prefix.
class JournalSpeech : public RecordingSpeech {
public:
    explicit JournalSpeech(Journal& j) : journal_(&j) {}
    void init(const std::string& locale) override {
        RecordingSpeech::init(locale);
        journal_->lines.push_back("speech " + calls.back());
    }
    void shutdown() override {
        RecordingSpeech::shutdown();
        journal_->lines.push_back("speech " + calls.back());
    }

private:
    Journal* journal_;
};

// Journals init and the banner calls overridden here. Other ad calls leave no line, which matters
// to tests that look at the last one.
class JournalAds : public RecordingAds {
public:
    explicit JournalAds(Journal& j) : journal_(&j) {}
    void init(const std::string& id) override { note([&] { RecordingAds::init(id); }); }
    int createBanner(const std::string& unit, BannerPosition pos) override {
        int id = 0;
        // The id travels out through the captured variable because note() discards what its
        // callable returns.
        note([&] { id = RecordingAds::createBanner(unit, pos); });
        return id;
    }
    void loadBanner(int banner, const AdRequest& request) override {
        note([&] { RecordingAds::loadBanner(banner, request); });
    }
    void destroyBanner(int banner) override {
        note([&] { RecordingAds::destroyBanner(banner); });
    }

private:
    // The call has to run before calls.back() is read; the other way round, the journal would
    // receive the previous call's record.
    template <class Fn>
    void note(Fn fn) {
        fn();
        journal_->lines.push_back("ads " + calls.back());
    }
    Journal* journal_;
};

class ShellServiceBootstrap : public ::testing::Test {
protected:
    void SetUp() override {
        rt.setService<Speech>(speech);
        rt.setService<Ads>(ads);
        rt.world().setSceneSource(&scenes);
        // Both scenes hold the same set-up under different names, so a test can move between them
        // and meet a new component each time.
        for (const char* name : {"LX_StartMenu", "LX_Game1"})
            scenes.add(name, [](World& w) {
                auto* b = w.create("Services")->add<ServiceBootstrap>();
                b->appId = "app-id";
                b->bannerAdUnitId = "banner-unit";
            });
    }
    Runtime rt;
    Journal journal;
    std::shared_ptr<JournalSpeech> speech = std::make_shared<JournalSpeech>(journal);
    std::shared_ptr<JournalAds> ads = std::make_shared<JournalAds>(journal);
    FunctionSceneSource scenes;
};

TEST_F(ShellServiceBootstrap, StartUpInitialisesSpeechThenAdsThenLoadsOneBottomBanner) {
    ASSERT_TRUE(rt.world().loadSceneNow("LX_StartMenu"));
    EXPECT_TRUE(journal.lines.empty());  // start-up, not wake-up
    // Several frames, so that a request repeated on each update would appear as extra lines in the
    // comparison below.
    for (int i = 0; i < 5; ++i) rt.frame(1 / 60.f);

    const std::vector<std::string> expected{
        "speech init zh-TW",
        "ads init app-id",
        "ads createBanner banner-unit Bottom -> 1",
        "ads loadBanner 1 max_ad_content_rating=T",
    };
    // Comparing the whole list checks order, arguments and the absence of further calls in one go.
    EXPECT_EQ(journal.lines, expected);
    ASSERT_EQ(ads->banners.count(1), 1u);
    EXPECT_EQ(ads->banners[1].lastRequest.extras,
              (std::vector<std::pair<std::string, std::string>>{{"max_ad_content_rating", "T"}}));
    EXPECT_EQ(speech->locale, "zh-TW");

    rt.shutdown();
    EXPECT_EQ(journal.lines.back(), "speech shutdown");
    EXPECT_TRUE(speech->shutDown);
}

TEST_F(ShellServiceBootstrap, EveryInstanceRequestsExactlyOneBannerOfItsOwn) {
    // The first scene comes round again, which shows that an earlier visit does not suppress the
    // request of a new instance.
    for (const char* scene : {"LX_StartMenu", "LX_Game1", "LX_StartMenu"}) {
        rt.world().loadScene(scene);
        for (int i = 0; i < 3; ++i) rt.frame(1 / 60.f);
    }
    EXPECT_EQ(ads->banners.size(), 3u);
    for (auto& [id, banner] : ads->banners) {
        EXPECT_EQ(banner.loads, 1) << id;
        EXPECT_EQ(banner.position, BannerPosition::Bottom);
    }
    // Leaving a scene does not take its banner down, which is why three are still on record above.
    for (auto& line : journal.lines) EXPECT_EQ(line.find("destroyBanner"), std::string::npos) << line;
    EXPECT_EQ(speech->locale, "zh-TW");
}

}  // namespace
}  // namespace zy
