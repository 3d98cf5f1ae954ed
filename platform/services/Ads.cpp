/*
 * Implements an ad service that contacts no ad network: calls that act on ads are written to a log
 * of strings and mirrored in maps of live banners and interstitials. Both kinds draw ids from one
 * counter, so an id is unique across them. An interstitial goes through create, load and show; a
 * show spends the loaded ad and raises the overlay flag, which stays up until dismissOverlay().
 * Load, show and destroy with an unknown id are still recorded, then warned about and dropped.
 */
#include "platform/services/Ads.h"

#include "platform/core/Log.h"

namespace zy {
namespace {

// Each extra brings its own leading space, so the result can follow an id directly; no extras give
// an empty string.
std::string describe(const AdRequest& r) {
    std::string s;
    for (auto& [k, v] : r.extras) s += " " + k + "=" + v;
    return s;
}

}  // namespace

AdRequest standardAdRequest() { return AdRequest{{{"max_ad_content_rating", "T"}}}; }

const char* bannerPositionName(BannerPosition pos) { return pos == BannerPosition::Top ? "Top" : "Bottom"; }

std::shared_ptr<Ads> Ads::makeDefault() { return std::make_shared<RecordingAds>(); }

Ads::~Ads() = default;

void RecordingAds::init(const std::string& id) {
    calls.push_back("init " + id);
    appId = id;
}

int RecordingAds::createBanner(const std::string& adUnitId, BannerPosition pos) {
    int id = nextId_++;
    calls.push_back("createBanner " + adUnitId + " " + bannerPositionName(pos) + " -> " + std::to_string(id));
    banners[id] = Banner{adUnitId, pos, 0, {}};
    return id;
}

void RecordingAds::loadBanner(int banner, const AdRequest& request) {
    calls.push_back("loadBanner " + std::to_string(banner) + describe(request));
    auto it = banners.find(banner);
    if (it == banners.end()) {
        Log::warning("ads: load of unknown banner " + std::to_string(banner));
        return;
    }
    ++it->second.loads;
    it->second.lastRequest = request;
}

void RecordingAds::destroyBanner(int banner) {
    calls.push_back("destroyBanner " + std::to_string(banner));
    if (!banners.erase(banner)) Log::warning("ads: destroy of unknown banner " + std::to_string(banner));
}

int RecordingAds::createInterstitial(const std::string& adUnitId) {
    // Shares the counter with banners: after a banner took 1, the first interstitial gets 2.
    int id = nextId_++;
    calls.push_back("createInterstitial " + adUnitId + " -> " + std::to_string(id));
    interstitials[id] = Interstitial{adUnitId, false, 0, 0, {}};
    return id;
}

void RecordingAds::loadInterstitial(int id, const AdRequest& request) {
    calls.push_back("loadInterstitial " + std::to_string(id) + describe(request));
    auto it = interstitials.find(id);
    if (it == interstitials.end()) {
        Log::warning("ads: load of unknown interstitial " + std::to_string(id));
        return;
    }
    ++it->second.loads;
    it->second.lastRequest = request;
    // Overwrites the flag, so a failed reload also takes away an ad that an earlier load had made
    // ready.
    it->second.loaded = !failLoads;
}

bool RecordingAds::isLoaded(int id) const {
    auto it = interstitials.find(id);
    return it != interstitials.end() && it->second.loaded;
}

void RecordingAds::showInterstitial(int id) {
    calls.push_back("showInterstitial " + std::to_string(id));
    auto it = interstitials.find(id);
    if (it == interstitials.end()) {
        Log::warning("ads: show of unknown interstitial " + std::to_string(id));
        return;
    }
    // Networks ignore a show before the ad has arrived.
    if (!it->second.loaded) return;
    // One load pays for one show: a second show without a new load is recorded in calls but
    // changes neither shows nor the overlay.
    it->second.loaded = false;
    ++it->second.shows;
    overlay_ = true;
}

void RecordingAds::destroyInterstitial(int id) {
    calls.push_back("destroyInterstitial " + std::to_string(id));
    if (!interstitials.erase(id)) Log::warning("ads: destroy of unknown interstitial " + std::to_string(id));
}

}  // namespace zy
