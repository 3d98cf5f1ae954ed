/*
 * Drives the house ads with a hand-moved clock, so load delays, caps and the wait before a
 * promoted scene opens are checked without sleeping. The tests go from serving rules (rating,
 * unit, delay, cap) through clicks to the reading of settings files. A typical path creates a
 * unit, loads it, moves the clock past the delay, shows it and then clicks. Input tests send SDL
 * events through SdlInput to a small scene with one button, and count its clicks to tell whether
 * the ad or the game got the event.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/backends/sdl/SdlInput.h"
#include "platform/backends/sdl/HouseAds.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Pointer.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// One creative for each rating, so a rating cap can be read off the ids that appear. With the T
// cap of the standard request only 'everyone' and 'teens' remain, one per mode, which makes the
// choice predictable: unit-matching has to promote 'teens' (scene Quiz) and unit-quiz has to
// promote 'everyone' (scene Matching). Changing a mode or rating here changes what the tests below
// expect.
const char* kSettings = R"(
app_id: test-app
banner_unit: test-banner
interstitial_units:
  matching: unit-matching
  quiz: unit-quiz
load_delay_seconds: 0.5
interstitial_first_after_seconds: 0   # the cap has its own test
interstitial_gap_seconds: 0
creatives:
  - {id: everyone, mode: matching, title: 配對, text: 一, color: "#112233", rating: E, scene: Matching}
  - {id: teens, mode: quiz, title: 問答, text: 二, color: "#445566", rating: T, scene: Quiz}
  - {id: mature, mode: quiz, title: 挑戰, text: 三, color: "#778899", rating: M, scene: Quiz}
)";

// Time moves only when a test writes to now. The source captures this, so the clock has to outlive
// the HouseAds that reads it and must not be copied or moved meanwhile; the tests declare it first
// for that reason.
struct FakeClock {
    // The session starts at 100 rather than 0, so elapsed time and clock reading differ. The cap
    // test adds this same 100 to its step times.
    double now = 100;
    HouseAds::TimeSource source() {
        return [this] { return now; };
    }
};

// ASSERT_TRUE cannot be used in a function that returns a value, so a parse failure is recorded by
// EXPECT_TRUE and empty settings are returned instead of dereferencing an empty optional.
HouseAdsSettings settings() {
    auto s = HouseAdsSettings::parse(kSettings, "test.yaml");
    EXPECT_TRUE(s.has_value());
    return s ? *s : HouseAdsSettings{};
}

// Builds one half of a click; a full click needs a call with down true and then one with false.
// The point is in reference coordinates, where y runs upwards.
SDL_Event click(Vec2 reference, bool down) {
    // Tests map the window 1:1 onto the reference screen: window y runs downwards.
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(reference.x);
    // Flips y over the 1280 high screen: {5, 5} near the bottom left becomes window y 1275, while
    // the centre's 640 stays 640. The tests' mapping must keep this height or clicks land
    // elsewhere.
    e.button.y = static_cast<int>(1280 - reference.y);
    return e;
}

// Sets the type and the key symbol alone; the zeroed rest means no modifiers and no auto-repeat.
SDL_Event key(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    return e;
}

TEST(SdlHouseAds, RequestsKeepOnlyCreativesWithinTheirRating) {
    struct Case {
        const char* name;
        AdRequest request;
        std::set<std::string> allowed;
    };
    // An empty request sets no cap, so even the M creative is served. The last case guards the
    // fallback: "G" is not one of the ratings used here, and it has to narrow the choice to E
    // rather than lift the cap.
    const Case cases[] = {
        {"no cap", {}, {"everyone", "teens", "mature"}},
        {"the game's request: T at most", standardAdRequest(), {"everyone", "teens"}},
        {"E only", {{{"max_ad_content_rating", "E"}}}, {"everyone"}},
        {"an unknown cap is the strictest", {{{"max_ad_content_rating", "G"}}}, {"everyone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture quiet;
        FakeClock clock;
        HouseAds ads(settings(), clock.source());
        ads.init("test-app");
        int banner = ads.createBanner("test-banner", BannerPosition::Bottom);
        std::set<std::string> shown;
        // Twelve loads give up to three creatives several turns each. Loading the same banner id
        // again replaces its creative, so one banner stays on show, and the one second step clears
        // the 0.5 second load delay each time.
        for (int i = 0; i < 12; ++i) {
            ads.loadBanner(banner, c.request);
            clock.now += 1;
            auto banners = ads.shownBanners();
            ASSERT_EQ(banners.size(), 1u);
            shown.insert(banners[0].creative->id);
        }
        EXPECT_EQ(shown, c.allowed) << "every allowed creative takes its turn, no other";
    }
}

TEST(SdlHouseAds, UnknownUnitsNeverLoad) {
    LogCapture log;
    FakeClock clock;
    HouseAds ads(settings(), clock.source());
    ads.init("test-app");
    int inter = ads.createInterstitial("someone-elses-unit");
    int banner = ads.createBanner("another-unit", BannerPosition::Top);
    ads.loadInterstitial(inter, standardAdRequest());
    ads.loadBanner(banner, standardAdRequest());
    // A minute is far beyond the 0.5 second delay, so nothing loaded here means refused, not
    // merely late.
    clock.now += 60;
    EXPECT_FALSE(ads.isLoaded(inter));
    EXPECT_TRUE(ads.shownBanners().empty());
    EXPECT_TRUE(log.contains("someone-elses-unit"));
    EXPECT_TRUE(log.contains("another-unit"));
}

TEST(SdlHouseAds, InterstitialLoadsAfterItsDelayAndShowsOnce) {
    LogCapture quiet;
    FakeClock clock;
    HouseAds ads(settings(), clock.source());
    ads.init("test-app");
    int id = ads.createInterstitial("unit-quiz");
    ads.showInterstitial(id);
    EXPECT_FALSE(ads.overlayShowing()) << "nothing was loaded";
    ads.loadInterstitial(id, standardAdRequest());
    // Brackets the 0.5 second delay: 0.49 after the request it is not ready, and 0.51 after it is.
    clock.now += 0.49;
    EXPECT_FALSE(ads.isLoaded(id));
    clock.now += 0.02;
    EXPECT_TRUE(ads.isLoaded(id));
    ads.showInterstitial(id);
    ASSERT_TRUE(ads.overlayShowing());
    // unit-quiz belongs to the quiz mode, which rules out 'teens' and 'mature', so 'everyone' is
    // left.
    EXPECT_EQ(ads.overlayCreative()->mode, "matching") << "a mode's interstitial promotes another mode";
    EXPECT_FALSE(ads.isLoaded(id)) << "shown once, it must be loaded again";
    ads.closeOverlay();
    EXPECT_FALSE(ads.overlayShowing());
}

TEST(SdlHouseAds, OverlayTakesAllInputUntilItsCloseButton) {
    LogCapture quiet;
    Runtime rt;
    int clicks = 0;
    rt.world().buildScene("T", [&](World& w) {
        SceneObject* o = w.create("Play");
        o->transform().setHasRect(true);
        o->transform().setSizeDelta({300, 120});  // the centre of the screen
        o->add<Image>();
        o->add<Button>()->addListener([&] { ++clicks; });
    });
    rt.frame(1 / 60.f);
    FakeClock clock;
    HouseAds ads(settings(), clock.source());
    std::vector<std::string> opened;
    ads.openScene = [&](const std::string& s) { opened.push_back(s); };
    SdlInput in(rt);
    in.setAds(&ads);
    // The window has the size of the reference screen and a scale of 1, so the flip in click() is
    // the only conversion between the two.
    in.setMapping(Letterbox::fit({720, 1280}, 720, 1280), 1, {720, 1280});
    Input& input = rt.use<Input>();
    const Vec2 centre{360, 640};

    int id = ads.createInterstitial("unit-matching");
    ads.loadInterstitial(id, standardAdRequest());
    clock.now += 1;
    ads.showInterstitial(id);
    ASSERT_TRUE(ads.overlayShowing());

    Rect card = ads.overlayCard();
    // The card has to cover the game's button, or the zero click count further down would prove
    // nothing about blocking.
    ASSERT_TRUE(card.contains(centre)) << "the test clicks through the card onto the button";
    in.handle(key(SDLK_RIGHT, true));
    in.handle(key(SDLK_q, true));
    rt.frame(1 / 60.f);
    EXPECT_EQ(input.axisRaw("Horizontal"), 0);
    EXPECT_FALSE(input.keyHeld('q'));
    EXPECT_FALSE(pointerClick(rt.world(), centre)) << "the game's pointer is blocked";

    in.handle(click({5, 5}, true));  // outside card and close button: nothing happens
    in.handle(click({5, 5}, false));
    EXPECT_TRUE(ads.overlayShowing());
    in.handle(click(ads.closeButton().center(), true));
    in.handle(click(ads.closeButton().center(), false));
    EXPECT_FALSE(ads.overlayShowing());
    // The ad was closed by its close button, so neither the game's button nor the promoted scene
    // may have reacted to those events.
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(opened.empty());

    in.handle(click(centre, true));
    in.handle(click(centre, false));
    rt.frame(1 / 60.f);
    EXPECT_EQ(clicks, 1) << "the game gets its input back";

    // Clicking the ad itself opens the mode it promotes, once the result under it has been seen.
    ads.loadInterstitial(id, standardAdRequest());
    clock.now += 1;
    ads.showInterstitial(id);
    in.handle(click(centre, true));
    // The press alone closes the overlay; no release has been sent yet.
    EXPECT_FALSE(ads.overlayShowing());
    ads.update();
    EXPECT_TRUE(opened.empty()) << "the result shows first";
    // Counts from the click, as the clock has not moved since. The scene is Quiz because a
    // matching unit under the T cap can promote only 'teens'.
    clock.now += HouseAds::kResultSeconds;
    ads.update();
    EXPECT_EQ(opened, (std::vector<std::string>{"Quiz"}));
    EXPECT_EQ(clicks, 1);

    // The keyboard reaches the close button too, and nothing else.
    ads.loadInterstitial(id, standardAdRequest());
    clock.now += 1;
    ads.showInterstitial(id);
    in.handle(key(SDLK_ESCAPE, true));
    rt.frame(1 / 60.f);
    EXPECT_FALSE(ads.overlayShowing());
    // Escape is used up by the ad. If it also reached the game as Cancel, closing an ad could act
    // on the game's own screen as well.
    EXPECT_FALSE(input.buttonHeld("Cancel"));
    EXPECT_EQ(opened.size(), 1u);
}

// As an ad network caps them: no full-screen ad early in a session, none soon after the last, none
// in a relaxed game, and none at all, banners included, once a parent turns house ads off.
TEST(SdlHouseAds, InterstitialsKeepToTheirCapAndThePlayersSettings) {
    LogCapture quiet;
    auto capped = settings();
    // Replaces the zeros of the shared settings, in seconds, so that both caps take effect here.
    capped.firstInterstitialAfter = 300;
    capped.interstitialGap = 300;
    FakeClock clock;
    HouseAds ads(capped, clock.source());
    bool relaxed = false, off = false;
    // Both callbacks read the locals by reference, so the loop below can flip a setting between
    // steps without installing anything again.
    ads.relaxedPlay = [&] { return relaxed; };
    ads.switchedOff = [&] { return off; };
    ads.init("test-app");
    int banner = ads.createBanner("test-banner", BannerPosition::Bottom);
    ads.loadBanner(banner, standardAdRequest());
    int id = ads.createInterstitial("unit-matching");
    ads.loadInterstitial(id, standardAdRequest());
    // Tries to show the ad at an absolute time since the start and reports whether it appeared. It
    // closes the overlay and reloads only an ad that was used up, so a held-back one stays loaded.
    // The reload needs 0.5 seconds, which the gap to the next step has to cover.
    auto showAt = [&](double sinceStart) {
        clock.now = 100 + sinceStart;
        ads.update();
        ads.showInterstitial(id);
        bool shown = ads.overlayShowing();
        ads.closeOverlay();
        if (!ads.isLoaded(id)) ads.loadInterstitial(id, standardAdRequest());
        return shown;
    };
    struct Step {
        double at;
        bool relaxed, off, shown;
        const char* why;
    };
    // The steps build on one another, so their order and times matter. The ad shown at 301 blocks
    // 400, only 99 seconds later. At 605 the gap is 304 seconds, so the relaxed game alone holds
    // it back, and 606 shows it. At 1000 another 394 seconds have passed, which leaves the switch
    // as the only reason for refusal.
    const Step steps[] = {
        {10, false, false, false, "too early in the session"},
        {299, false, false, false, "still too early"},
        {301, false, false, true, "five minutes in"},
        {400, false, false, false, "too soon after the last"},
        {605, true, false, false, "a relaxed game is never interrupted"},
        {606, false, false, true, "the held-back ad was kept loaded"},
        {1000, false, true, false, "switched off"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.why);
        relaxed = st.relaxed;
        off = st.off;
        EXPECT_EQ(showAt(st.at), st.shown);
    }
    EXPECT_TRUE(ads.shownBanners().empty()) << "no banner either while switched off";
    EXPECT_FALSE(ads.click({360, 50})) << "and nothing where it was";
    // The banner comes back after an update without a new loadBanner call, so switching off hides
    // it rather than discarding it.
    off = false;
    ads.update();
    EXPECT_EQ(ads.shownBanners().size(), 1u) << "switched on again";
}

// Every visit to the start menu asks for a banner, over the ones before: a click opens the one seen.
TEST(SdlHouseAds, ABannerClickOpensWhatTheBannerOnTopShows) {
    LogCapture quiet;
    FakeClock clock;
    HouseAds ads(settings(), clock.source());
    std::vector<std::string> opened;
    ads.openScene = [&](const std::string& s) { opened.push_back(s); };
    ads.init("test-app");
    // The cap is T, so 'everyone' and 'teens' can both come up and stacked banners may differ.
    // That is what makes opening the scene of a lower one detectable.
    AdRequest everyone{{{"max_ad_content_rating", "T"}}};
    for (int visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE(visit);
        ads.loadBanner(ads.createBanner("test-banner", BannerPosition::Bottom), everyone);
        clock.now += 1;
        auto banners = ads.shownBanners();
        ASSERT_EQ(banners.size(), static_cast<size_t>(visit + 1));
        const HouseCreative* seen = banners.back().creative;  // drawn last, so on top
        // Cleared on each visit, so the comparison below sees this click alone.
        opened.clear();
        EXPECT_TRUE(ads.click(banners.back().rect.center()));
        EXPECT_EQ(opened, (std::vector<std::string>{seen->scene})) << "shows " << seen->id;
    }
}

// The wheel asks its next question in the scene where its topic's ad was clicked: a player who
// plays on there is not pulled out of it when the go button's time comes.
TEST(SdlHouseAds, APlayerWhoPlaysOnInTheSameSceneIsNotTakenAway) {
    LogCapture quiet;
    for (bool playsOn : {false, true}) {
        SCOPED_TRACE(playsOn ? "plays on" : "waits");
        Runtime rt;
        int clicks = 0;
        rt.world().buildScene("Wheel", [&](World& w) {
            SceneObject* o = w.create("Answer");
            o->transform().setHasRect(true);
            o->transform().setSizeDelta({300, 120});
            o->add<Image>();
            o->add<Button>()->addListener([&] { ++clicks; });
        });
        rt.frame(1 / 60.f);
        FakeClock clock;
        HouseAds ads(settings(), clock.source());
        connectHouseAds(ads, rt, [](const std::string&, float) {});
        std::vector<std::string> opened;
        // Set after connectHouseAds so that this recorder is the one in place when the wait ends,
        // and the scene on screen stays the same throughout.
        ads.openScene = [&](const std::string& s) { opened.push_back(s); };
        SdlInput in(rt);
        in.setAds(&ads);
        in.setMapping(Letterbox::fit({720, 1280}, 720, 1280), 1, {720, 1280});
        ads.init("test-app");
        int id = ads.createInterstitial("unit-matching");
        ads.loadInterstitial(id, standardAdRequest());
        clock.now += 1;
        ads.showInterstitial(id);
        ASSERT_TRUE(ads.overlayShowing());
        in.handle(click(ads.overlayCard().center(), true));
        in.handle(click(ads.overlayCard().center(), false));
        rt.frame(1 / 60.f);
        ads.update();
        // The click must have left a scene waiting, or the run in which the player plays on would
        // pass with nothing to cancel.
        ASSERT_FALSE(ads.pendingScene().empty());
        if (playsOn) {
            in.handle(click({360, 640}, true));
            in.handle(click({360, 640}, false));
        }
        // Runs 240 frames, four seconds, which has to be longer than kResultSeconds for the
        // waiting run to see its scene open. The ads follow the fake clock and not the frame time,
        // so both are moved in step.
        for (int i = 0; i < 60 * 4; ++i) {
            rt.frame(1 / 60.f);
            clock.now += 1.0 / 60;
            ads.update();
        }
        EXPECT_EQ(clicks, playsOn ? 1 : 0);
        EXPECT_EQ(opened.size(), playsOn ? 0u : 1u);
        EXPECT_TRUE(ads.pendingScene().empty());
    }
}

// The game runs on without ads whatever ads.yaml holds.
TEST(SdlHouseAds, BrokenSettingsFilesAreRefusedWithTheirCause) {
    // The process id keeps test processes running side by side out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("ziyou_ads_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* what;
        std::string text;
        std::uintmax_t size;  // made sparse to this size when not 0
        std::string says;
    } cases[] = {
        {"one comma", ",", 0, "ads.yaml:1: syntax error: unexpected ','"},
        {"too large", "app_id: x\n", 9u << 20, "ads.yaml: too large (9,437,184 bytes, limit 8 MB)"},
    };
    for (const Case& c : cases) {
        fs::path file = dir / "ads.yaml";
        // The temporary stream closes at the end of this statement, so the text is on file before
        // the resize and the load.
        std::ofstream(file, std::ios::binary) << c.text;
        if (c.size) fs::resize_file(file, c.size);
        LogCapture log;
        EXPECT_FALSE(HouseAdsSettings::load(file).has_value()) << c.what;
        EXPECT_TRUE(log.contains(c.says)) << c.what;
    }
    fs::remove_all(dir);
}

TEST(SdlHouseAds, ShippedSettingsServeEveryModeInTraditionalChinese) {
    LogCapture log;
    auto s = HouseAdsSettings::load(std::string(ZIYOU_TEST_DATA) + "/../../content/ads/ads.yaml");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(log.count(LogLevel::Error), 0);
    EXPECT_FALSE(s->appId.empty());
    EXPECT_FALSE(s->bannerUnit.empty());
    for (const char* mode : {"matching", "scramble", "quiz"}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(s->interstitialUnits.count(mode));
        bool promoted = false;
        // Counts a creative only if a T request would accept it. As this holds for three modes,
        // each mode's interstitial also has another mode to promote.
        for (auto& c : s->creatives) promoted = promoted || (c.mode == mode && ratingLevel(c.rating) <= ratingLevel("T"));
        EXPECT_TRUE(promoted) << "each mode has a creative the game's requests accept";
    }
    for (auto& c : s->creatives) {
        SCOPED_TRACE(c.id);
        // Han characters are three bytes in UTF-8 and start with 0xE3..0xE9.
        auto han = [](const std::string& t) {
            // The bytes must be read as unsigned: as signed chars, values from 0xE3 up would be
            // negative and never match. Continuation bytes lie in 0x80..0xBF, so they cannot be
            // taken for a first byte.
            for (unsigned char ch : t)
                if (ch >= 0xE3 && ch <= 0xE9) return true;
            return false;
        };
        EXPECT_TRUE(han(c.title) && han(c.text));
        EXPECT_TRUE(fs::exists(fs::path(ZIYOU_CONTENT_DIR) / "scenes" / (c.scene + ".scene.yaml")))
            << "advertises a scene that is not there: " << c.scene;
    }
}

TEST(SdlHouseAds, AdsOfScenesThatAreNotThereAreLeftOutWithOneLineEach) {
    LogCapture log;
    FakeClock clock;
    HouseAds ads(settings(), clock.source());
    // The predicate knows only Matching, so 'teens' and 'mature' both go. They share the scene
    // Quiz and still get a warning each, hence the count of two.
    ads.dropCreativesWithoutScene([](const std::string& scene) { return scene == "Matching"; });
    ASSERT_EQ(ads.settings().creatives.size(), 1u);
    EXPECT_EQ(ads.settings().creatives[0].id, "everyone");
    EXPECT_EQ(log.count(LogLevel::Warning), 2);
    EXPECT_TRUE(log.contains("'teens' advertises the scene 'Quiz', which does not exist"));
    // Only what is left is served, to every mode.
    ads.init("test-app");
    // With 'everyone' alone left, the matching unit falls back to promoting its own mode instead
    // of showing nothing.
    int id = ads.createInterstitial("unit-matching");
    ads.loadInterstitial(id, standardAdRequest());
    clock.now += 1;
    ads.showInterstitial(id);
    ASSERT_NE(ads.overlayCreative(), nullptr);
    EXPECT_EQ(ads.overlayCreative()->scene, "Matching");
}

// The go button of an interstitial closes it over the result and opens its scene a while later,
// unless the player has left the result by then.
TEST(SdlHouseAds, TheGoButtonLetsTheResultBeSeenAndYieldsToThePlayersOwnWay) {
    LogCapture quiet;
    for (bool playerLeaves : {false, true}) {
        SCOPED_TRACE(playerLeaves ? "the player leaves first" : "the player stays");
        FakeClock clock;
        HouseAds ads(settings(), clock.source());
        std::string scene = "LX_Game1";
        std::vector<std::string> opened;
        ads.openScene = [&](const std::string& s) { opened.push_back(s); };
        // Reads the local by reference, so assigning scene below is how the player moves about.
        ads.activeScene = [&] { return scene; };
        std::vector<std::string> told;
        ads.notify = [&](const std::string& text, float) { told.push_back(text); };
        ads.init("test-app");
        int id = ads.createInterstitial("unit-matching");
        ads.loadInterstitial(id, standardAdRequest());
        clock.now += 1;
        ads.showInterstitial(id);
        ASSERT_TRUE(ads.overlayShowing());
        const std::string promoted = ads.overlayCreative()->scene;
        const std::string title = ads.overlayCreative()->title;
        EXPECT_TRUE(ads.click(ads.overlayCard().center()));
        EXPECT_FALSE(ads.overlayShowing());
        EXPECT_EQ(ads.pendingScene(), promoted);
        EXPECT_EQ(told, (std::vector<std::string>{"稍後前往「" + title + "」"}));
        // Stops half a second before the wait is over; the later 0.5 completes it.
        clock.now += HouseAds::kResultSeconds - 0.5;
        ads.update();
        EXPECT_TRUE(opened.empty());
        if (playerLeaves) {
            // "Again": the same level loads anew, which the front end reports as no scene meanwhile.
            scene = "";
            // This update has to run while the scene is empty. The name is the same before and
            // after, so a comparison made only at the end of the wait would miss that the player
            // had left.
            ads.update();
            scene = "LX_Game1";
        }
        clock.now += 0.5;
        ads.update();
        EXPECT_EQ(opened, playerLeaves ? std::vector<std::string>{} : std::vector<std::string>{promoted});
        EXPECT_TRUE(ads.pendingScene().empty());
        // One more update after the wait shows that the pending scene was cleared and does not
        // open again.
        ads.update();
        EXPECT_EQ(opened.size(), playerLeaves ? 0u : 1u) << "opened once";
    }
}

}  // namespace
}  // namespace zy
