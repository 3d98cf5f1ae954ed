#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/services/Ads.h"

namespace zy {

class Runtime;

// One of our own promotions: a mode of the game and the scene that opens it.
struct HouseCreative {
    std::string id;
    std::string mode;  // matching|scramble|quiz
    std::string title, text;
    Color color{0.2f, 0.4f, 0.8f, 1};
    std::string rating = "E";  // E, T or M
    std::string scene;  // opened when the ad is clicked
};

// The contents of content/ads/ads.yaml.
struct HouseAdsSettings {
    std::string appId;
    std::string bannerUnit;
    std::map<std::string, std::string> interstitialUnits;  // mode -> ad-unit id
    float loadDelay = 0.5f;  // real seconds from a load request to a loaded ad
    float bannerHeight = 100;  // reference pixels
    // How often a full-screen ad may come, as ad networks cap it: none in a session's first
    // minutes, none soon after the last.
    float firstInterstitialAfter = 300;  // seconds from the start of the session
    float interstitialGap = 300;  // seconds from the last one shown
    std::vector<HouseCreative> creatives;

    // Every problem is logged as "FILE:LINE: message"; a bad creative is left out, the rest kept.
    // nullopt when the file cannot be read or parsed at all.
    static std::optional<HouseAdsSettings> parse(std::string_view yaml, const std::string& fileName);
    static std::optional<HouseAdsSettings> load(const std::filesystem::path& file);
};

// Ratings in increasing order of maturity; -1 for an unknown one.
int ratingLevel(std::string_view rating);

// Ads served from our own creatives, without any network: banners along an edge and full-screen
// interstitials that load after a short delay. Requests honour "max_ad_content_rating".
class HouseAds : public Ads {
public:
    using TimeSource = std::function<double()>;  // seconds, monotonic
    static double realSeconds();

    explicit HouseAds(HouseAdsSettings settings, TimeSource now = realSeconds);
    ~HouseAds() override;
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;

    void init(const std::string& appId) override;
    int createBanner(const std::string& adUnitId, BannerPosition pos) override;
    void loadBanner(int banner, const AdRequest& request) override;
    void destroyBanner(int banner) override;
    int createInterstitial(const std::string& adUnitId) override;
    void loadInterstitial(int id, const AdRequest& request) override;
    bool isLoaded(int id) const override;
    // Shows a loaded interstitial unless the service holds it back (see mayInterrupt); a held-back
    // ad stays loaded.
    void showInterstitial(int id) override;
    void destroyInterstitial(int id) override;
    bool overlayShowing() const override { return overlay_.has_value(); }

    // The player's choices, read when they matter: a parent can turn house ads off altogether, and a
    // relaxed game is never interrupted. Both are false when unset.
    std::function<bool()> switchedOff;
    std::function<bool()> relaxedPlay;
    // Whether a full-screen ad may come now: the ads are on, the game is not relaxed, the session
    // is old enough and the last one long enough ago.
    bool mayInterrupt() const;

    // Called with a creative's scene when the player clicks it (an interstitial's after a pause,
    // see click()).
    std::function<void(const std::string& scene)> openScene;
    // The scene the game shows now, empty while another is being loaded; an interstitial's go
    // button opens its scene only while the player stays where the ad was clicked.
    std::function<std::string()> activeScene;
    // Shows the player a short line (where the go button leads).
    std::function<void(const std::string& text, float seconds)> notify;
    // True in a frame where the player pressed something of the game (a click, Enter, the back
    // key): someone who plays on, in the same scene or another, is not taken away by a go button.
    std::function<bool()> playedOn;
    // Real seconds that the result under an interstitial stays on screen after its go button.
    static constexpr float kResultSeconds = 3;
    // Leaves out, with one logged line each, the creatives whose scene does not exist: an ad must
    // never promise a mode that is not there. Before any ad loads.
    void dropCreativesWithoutScene(const std::function<bool(const std::string& scene)>& exists);
    // Opens the scene of a go button once its time has come; the front end calls it every frame,
    // which also lets it see the player leave in between.
    void update();
    // The scene a go button will open, empty when none.
    const std::string& pendingScene() const { return pendingScene_; }
    // Called when the full-screen overlay comes and goes.
    std::function<void(bool showing)> onOverlay;
    // The screen, in reference pixels, that the ads are laid out on.
    void setScreen(Vec2 size) { screen_ = size; }
    Vec2 screen() const { return screen_; }

    // ---- for the renderer and the pointer driver; reference pixels, y up ----
    struct ShownBanner {
        Rect rect;
        const HouseCreative* creative;
    };
    std::vector<ShownBanner> shownBanners() const;
    void shownBanners(std::vector<ShownBanner>& out) const;  // into a vector kept from frame to frame
    const HouseCreative* overlayCreative() const;
    Rect overlayCard() const;
    Rect closeButton() const;
    // A click on an ad is the ad's: true when it was taken (every click while the overlay shows).
    // An interstitial comes up over a result panel: its go button closes it, so the result is seen,
    // and opens the advertised scene kResultSeconds later, unless the player has left by then.
    bool click(Vec2 point);
    void closeOverlay();

    const HouseAdsSettings& settings() const { return settings_; }

private:
    struct Slot {
        std::string unit;
        std::string mode;  // interstitials: the mode whose unit it is
        bool banner = false;
        BannerPosition position = BannerPosition::Bottom;
        bool known = false;
        const HouseCreative* creative = nullptr;  // chosen by the last successful load
        double readyAt = -1;  // < 0: nothing requested
    };
    const HouseCreative* pick(const Slot& slot, const AdRequest& request);
    void load(int id, const AdRequest& request, const char* what);
    bool ready(const Slot& s) const { return s.creative && s.readyAt >= 0 && now_() >= s.readyAt; }

    HouseAdsSettings settings_;
    TimeSource now_;
    std::map<int, Slot> slots_;
    int nextId_ = 1;
    size_t rotation_ = 0;
    std::optional<HouseCreative> overlay_;
    Vec2 screen_{720, 1280};
    bool initialised_ = false;
    bool off_ = false;  // the parents' switch, as update() last read it
    double sessionStart_ = 0, lastShown_ = -1;
    std::string pendingScene_, pendingFrom_;
    double pendingAt_ = 0;
};

// Ads switched off (--no-ads): nothing ever loads or shows.
class NullAds : public Ads {
public:
    void init(const std::string&) override {}
    int createBanner(const std::string&, BannerPosition) override { return nextId_++; }
    void loadBanner(int, const AdRequest&) override {}
    void destroyBanner(int) override {}
    int createInterstitial(const std::string&) override { return nextId_++; }
    void loadInterstitial(int, const AdRequest&) override {}
    bool isLoaded(int) const override { return false; }
    void showInterstitial(int) override {}
    void destroyInterstitial(int) override {}

private:
    int nextId_ = 1;
};

// Ties house ads to a running game: their go buttons open scenes of its world, they wait for the
// scene a result is shown in, they speak through `toast`, ads for scenes it lacks are left out, and
// the player's settings (platform/services/PlayerSettings.h) are read from its preferences.
void connectHouseAds(HouseAds& ads, Runtime& runtime, std::function<void(const std::string& text, float seconds)> toast);

}  // namespace zy
