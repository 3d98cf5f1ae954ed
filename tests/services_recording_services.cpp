/*
 * Pins down how the recording versions of the speech, ads, share and app services behave, since
 * other tests can read their logs and state in place of real devices. Most tests get the service
 * through Runtime::use and cast it to its recording type, then make calls and compare the call log
 * and the public fields. The last test steps two runtimes separately to show that time, input,
 * quitting, selection and services stay with the runtime they belong to.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Ads.h"
#include "platform/services/App.h"
#include "platform/services/AudioOut.h"
#include "platform/services/Random.h"
#include "platform/services/Share.h"
#include "platform/services/Speech.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"
#include "platform/ui/UiSelection.h"

namespace zy {
namespace {

using Calls = std::vector<std::string>;

TEST(RecordingSpeech, KeepsCallsInOrderAndWhatIsStillQueued) {
    Runtime rt;
    // The cast doubles as a check that a plain Runtime supplies the recording kind for Speech; the
    // pointer would be null for any other type.
    auto* speech = dynamic_cast<RecordingSpeech*>(&rt.use<Speech>());
    ASSERT_NE(speech, nullptr);
    speech->init("zh-TW");
    speech->queue("狗");
    speech->queue("貓");
    // Stopping empties what is queued but leaves the history alone: afterwards queued holds only
    // the item added later, while spoken still lists all three.
    speech->stop();
    speech->queue("魚");
    EXPECT_EQ(speech->calls, (Calls{"init zh-TW", "queue 狗", "queue 貓", "stop", "queue 魚"}));
    EXPECT_EQ(speech->locale, "zh-TW");
    EXPECT_EQ(speech->queued, (Calls{"魚"}));
    EXPECT_EQ(speech->spoken, (Calls{"狗", "貓", "魚"}));
    EXPECT_TRUE(speech->initialised);
    EXPECT_FALSE(speech->shutDown);

    // Shutting down clears the queue and swaps the two state flags. Initialising again swaps them
    // back, so the service can be reused with another locale.
    speech->shutdown();
    EXPECT_EQ(speech->calls.back(), "shutdown");
    EXPECT_FALSE(speech->initialised);
    EXPECT_TRUE(speech->shutDown);
    EXPECT_TRUE(speech->queued.empty());
    speech->init("zh-HK");
    EXPECT_TRUE(speech->initialised);
    EXPECT_FALSE(speech->shutDown);
    EXPECT_EQ(speech->locale, "zh-HK");
}

TEST(RecordingAds, StandardRequestRatesContentForTeens) {
    AdRequest r = standardAdRequest();
    ASSERT_EQ(r.extras.size(), 1u);
    EXPECT_EQ(r.extras[0].first, "max_ad_content_rating");
    EXPECT_EQ(r.extras[0].second, "T");
}

TEST(RecordingAds, BannersAndInterstitialsLiveBetweenCreateAndDestroy) {
    RecordingAds ads;
    ads.init("app-1");
    int banner = ads.createBanner("unit-b", BannerPosition::Top);
    ads.loadBanner(banner, standardAdRequest());
    int inter = ads.createInterstitial("unit-i");
    // Banners and interstitials must not share an id, because the same numbers are later used to
    // tell one kind from the other.
    EXPECT_NE(banner, inter);
    EXPECT_FALSE(ads.isLoaded(inter));
    ads.loadInterstitial(inter, standardAdRequest());
    // The load finishes within the call, so no frame has to run before the ad can be shown.
    EXPECT_TRUE(ads.isLoaded(inter));
    EXPECT_FALSE(ads.overlayShowing());

    ASSERT_EQ(ads.banners.size(), 1u);
    const auto& b = ads.banners.at(banner);
    EXPECT_EQ(b.adUnitId, "unit-b");
    EXPECT_EQ(b.position, BannerPosition::Top);
    EXPECT_EQ(b.loads, 1);
    EXPECT_EQ(b.lastRequest.extras, standardAdRequest().extras);

    ads.showInterstitial(inter);
    EXPECT_TRUE(ads.overlayShowing());
    EXPECT_FALSE(ads.isLoaded(inter));  // used up
    EXPECT_EQ(ads.interstitials.at(inter).shows, 1);
    // Dismissing changes the overlay state but is not written to the call log, which is why the
    // list at the end has no entry for it.
    ads.dismissOverlay();
    EXPECT_FALSE(ads.overlayShowing());

    ads.destroyBanner(banner);
    ads.destroyInterstitial(inter);
    EXPECT_TRUE(ads.banners.empty());
    EXPECT_TRUE(ads.interstitials.empty());
    EXPECT_EQ(ads.appId, "app-1");
    // The ids come from the create calls rather than being written out, so the expected log does
    // not depend on how they are numbered.
    const std::string b1 = std::to_string(banner), i1 = std::to_string(inter);
    EXPECT_EQ(ads.calls, (Calls{"init app-1", "createBanner unit-b Top -> " + b1, "loadBanner " + b1 + " max_ad_content_rating=T",
                                "createInterstitial unit-i -> " + i1, "loadInterstitial " + i1 + " max_ad_content_rating=T",
                                "showInterstitial " + i1, "destroyBanner " + b1, "destroyInterstitial " + i1}));
}

TEST(RecordingAds, FailedLoadsLeaveNothingToShowAndUnknownIdsWarn) {
    RecordingAds ads;
    // With this flag set, a load is still counted but never makes the ad ready. Showing it then
    // does nothing: loads ends at 1, shows stays at 0 and no overlay appears.
    ads.failLoads = true;
    int inter = ads.createInterstitial("unit-i");
    ads.loadInterstitial(inter, {});
    EXPECT_FALSE(ads.isLoaded(inter));
    ads.showInterstitial(inter);
    EXPECT_FALSE(ads.overlayShowing());
    EXPECT_EQ(ads.interstitials.at(inter).shows, 0);
    EXPECT_EQ(ads.interstitials.at(inter).loads, 1);

    // Created only here, so that the count covers just the calls below.
    LogCapture log;
    ads.destroyBanner(inter + 100);
    ads.loadBanner(inter, {});  // an interstitial's id is no banner
    ads.destroyInterstitial(inter);
    ads.destroyInterstitial(inter);
    // The three warnings come from the unknown banner id, the interstitial id passed as a banner,
    // and the second destroy of the same interstitial. The first destroy is valid and adds none.
    EXPECT_EQ(log.count(LogLevel::Warning), 3);
    EXPECT_FALSE(ads.isLoaded(inter));
}

TEST(RecordingShare, RemembersCapturesWithTheirFrameAndWhatWasShared) {
    Runtime rt;
    auto* share = dynamic_cast<RecordingShare*>(&rt.use<Share>());
    ASSERT_NE(share, nullptr);
    // Frames run before the capture so that the recorded frame is compared with a clock that has
    // moved on from its start.
    rt.frame(1 / 60.f);
    rt.frame(1 / 60.f);
    share->captureScreenshot("score.png");
    share->share("score.png", "我學了十個字", "字遊");
    // No screenshot was captured under this name, so its record must have captured set to false,
    // unlike the one before it. The share is recorded all the same.
    share->share("other.png", "m", "s");
    EXPECT_EQ(share->calls, (Calls{"captureScreenshot score.png", "share score.png", "share other.png"}));
    ASSERT_EQ(share->captures.size(), 1u);
    EXPECT_EQ(share->captures[0].frame, rt.clock().frameCount());
    ASSERT_EQ(share->shares.size(), 2u);
    EXPECT_EQ(share->shares[0].message, "我學了十個字");
    EXPECT_EQ(share->shares[0].subject, "字遊");
    EXPECT_TRUE(share->shares[0].captured);
    EXPECT_FALSE(share->shares[1].captured);
}

TEST(RecordingApp, QuitEndsTheRunningRuntime) {
    {
        // The inner scope destroys this standalone app before a Runtime exists, so it cannot be
        // tied to the one created below.
        RecordingApp app;
        app.openUrl("https://example.org/字");
        app.quit();  // no runtime: only recorded
        EXPECT_EQ(app.calls, (Calls{"openUrl https://example.org/字", "quit"}));
    }
    Runtime rt;
    auto* app = dynamic_cast<RecordingApp*>(&rt.use<App>());
    ASSERT_NE(app, nullptr);
    EXPECT_FALSE(rt.quitRequested());
    app->quit();
    EXPECT_TRUE(rt.quitRequested());
    EXPECT_EQ(app->quits, 1);
    // The address opened through the standalone app must not turn up in this instance.
    EXPECT_EQ(app->openedUrls.size(), 0u);
}

// Each service serves the runtime it is installed in, whichever was made last.
TEST(RuntimeServices, TwoRuntimesInOneProcessShareNothing) {
    // The second runtime is made last, so a service that looked up the newest runtime would act on
    // the wrong one in the checks below.
    Runtime first, second;
    SceneObject* button = nullptr;
    first.world().buildScene("A", [&](World& w) { (button = w.create("Go"))->add<Button>(); });
    second.world().buildScene("B", [&](World& w) { w.create("Other")->add<Button>(); });
    // Only the second clock advances, so the two frame counts now differ and a capture stamped
    // from the wrong clock would be noticed.
    for (int i = 0; i < 3; ++i) second.frame(1 / 60.f);

    first.use<App>().quit();
    EXPECT_TRUE(first.quitRequested());
    EXPECT_FALSE(second.quitRequested());

    auto& share = dynamic_cast<RecordingShare&>(first.use<Share>());
    share.captureScreenshot("a.png");
    EXPECT_EQ(share.captures.at(0).frame, first.clock().frameCount());

    AudioClip clip{"half", "", 0.5f, nullptr};
    AudioOut& out = first.use<AudioOut>();
    int voice = out.play(clip, 1, 1, false);
    // Forty frames of 1/60 s come to about 0.67 s, longer than the 0.5 s clip. The voice ends only
    // once its own runtime has run that long.
    for (int i = 0; i < 40; ++i) second.frame(1 / 60.f);
    EXPECT_TRUE(out.playing(voice));  // first's clock has not moved
    for (int i = 0; i < 40; ++i) first.frame(1 / 60.f);
    EXPECT_FALSE(out.playing(voice));

    Input& input = first.use<Input>();
    // A key press takes effect at the next frame of its own runtime, so a frame of the other one
    // must leave the key up.
    input.pressKey(65);
    second.frame(1 / 60.f);
    EXPECT_FALSE(input.keyHeld(65));
    first.frame(1 / 60.f);
    EXPECT_TRUE(input.keyDown(65));

    // Each scene holds one button, so finding this one shows that the search stayed in the first
    // world.
    EXPECT_EQ(first.use<UiSelection>().findInDirection({1, 0}), button);
    EXPECT_NE(&first.use<Random>(), &second.use<Random>());
}

}  // namespace
}  // namespace zy
