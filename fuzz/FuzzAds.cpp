// The house ads file (ads/ads.yaml): parsed, then served as the game serves it: a banner and an
// interstitial for each mode, loaded on a clock the target moves, shown and clicked.
#include "fuzz/FuzzCommon.h"
#include "platform/backends/sdl/HouseAds.h"

using namespace zy;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto settings = HouseAdsSettings::parse(fuzz::bytes(data, size), "ads.yaml");
    if (!settings) return 0;
    double now = 0;
    HouseAds ads(*settings, [&] { return now; });
    ads.init(settings->appId);
    const AdRequest request = standardAdRequest();
    int banner = ads.createBanner(settings->bannerUnit, BannerPosition::Bottom);
    ads.loadBanner(banner, request);
    std::vector<int> interstitials;
    for (auto& [mode, unit] : settings->interstitialUnits) {
        interstitials.push_back(ads.createInterstitial(unit));
        ads.loadInterstitial(interstitials.back(), request);
    }
    now += 1e3;
    for (auto& b : ads.shownBanners()) ads.click(b.rect.center());
    for (int id : interstitials)
        if (ads.isLoaded(id)) {
            ads.showInterstitial(id);
            ads.click(ads.overlayCard().center());
            ads.click(ads.closeButton().center());
            ads.closeOverlay();
        }
    ads.destroyBanner(banner);
    for (int id : interstitials) ads.destroyInterstitial(id);
    return 0;
}
