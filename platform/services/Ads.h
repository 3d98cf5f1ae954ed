#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zy {

struct AdRequest {
    std::vector<std::pair<std::string, std::string>> extras;
};

// What every ad request of the game carries: content rated for teens at most.
AdRequest standardAdRequest();

enum class BannerPosition { Bottom, Top };

const char* bannerPositionName(BannerPosition pos);

class Ads {
public:
    static std::shared_ptr<Ads> makeDefault();  // a RecordingAds
    virtual ~Ads();
    virtual void init(const std::string& appId) = 0;
    // A full-width banner; returns its id.
    virtual int createBanner(const std::string& adUnitId, BannerPosition pos) = 0;
    virtual void loadBanner(int banner, const AdRequest& request) = 0;
    virtual void destroyBanner(int banner) = 0;
    virtual int createInterstitial(const std::string& adUnitId) = 0;
    virtual void loadInterstitial(int id, const AdRequest& request) = 0;
    virtual bool isLoaded(int id) const = 0;
    virtual void showInterstitial(int id) = 0;
    virtual void destroyInterstitial(int id) = 0;
    // True while a full-screen ad covers the game.
    virtual bool overlayShowing() const { return false; }
};

// Keeps every call in order ("init app", "createBanner unit Bottom -> 1", "loadBanner 1
// max_ad_content_rating=T", "showInterstitial 2", ...) and the ads that would exist. An interstitial
// is loaded right after loadInterstitial unless failLoads is set; showing one uses it up, as real
// networks do, and covers the game until dismissOverlay().
class RecordingAds : public Ads {
public:
    struct Banner {
        std::string adUnitId;
        BannerPosition position = BannerPosition::Bottom;
        int loads = 0;
        AdRequest lastRequest;
    };
    struct Interstitial {
        std::string adUnitId;
        bool loaded = false;
        int loads = 0, shows = 0;
        AdRequest lastRequest;
    };

    void init(const std::string& appId) override;
    int createBanner(const std::string& adUnitId, BannerPosition pos) override;
    void loadBanner(int banner, const AdRequest& request) override;
    void destroyBanner(int banner) override;
    int createInterstitial(const std::string& adUnitId) override;
    void loadInterstitial(int id, const AdRequest& request) override;
    bool isLoaded(int id) const override;
    void showInterstitial(int id) override;
    void destroyInterstitial(int id) override;
    bool overlayShowing() const override { return overlay_; }

    void dismissOverlay() { overlay_ = false; }

    bool failLoads = false;
    std::vector<std::string> calls;
    std::string appId;
    std::map<int, Banner> banners;  // live ones
    std::map<int, Interstitial> interstitials;  // live ones

private:
    int nextId_ = 1;
    bool overlay_ = false;
};

}  // namespace zy
