/*
 * Initialises speech and then ads at start, and asks for a banner last because that needs the ads
 * service set up. Quitting shuts down speech.
 */
#include "shell/ServiceBootstrap.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Ads.h"
#include "platform/services/Speech.h"

namespace zy {

void ServiceBootstrap::startUp() {
    Runtime& rt = runtime();
    rt.use<Speech>().init("zh-TW");
    rt.use<Ads>().init(appId);
    RequestBanner();
}

void ServiceBootstrap::RequestBanner() {
    Ads& ads = runtime().use<Ads>();
    // The old banner goes before its id is overwritten, so a repeated request never leaves two.
    if (bannerView) ads.destroyBanner(*bannerView);
    bannerView = ads.createBanner(bannerAdUnitId, BannerPosition::Bottom);
    ads.loadBanner(*bannerView, standardAdRequest());
}

void ServiceBootstrap::onQuit() { runtime().use<Speech>().shutdown(); }

ZY_REGISTER(ServiceBootstrap, field("appId", &ServiceBootstrap::appId),
            field("bannerAdUnitId", &ServiceBootstrap::bannerAdUnitId))

}  // namespace zy
