/*
 * Ties one banner view to a behaviour's life. start() sets up the service and goes through
 * RequestBanner(), which creates the view, attaches the failure handler and loads. A failure
 * starts RequestAgain(), which comes back to RequestBanner(), so the two repeat while loads fail
 * and a network is reachable. In developer mode start() requests nothing and bannerView stays
 * null.
 */
#include "ads/banner.h"

#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/core/type_registry.h"
#include "stage/globals.h"

namespace cf {

void BannerAdController::declare(Declare<BannerAdController>& d) {
    d.field("adId_android", &BannerAdController::adId_android)
        .method("DeleteBanner", &BannerAdController::DeleteBanner)
        .method("StopLoadBanner", &BannerAdController::StopLoadBanner)
        .routine("RequestAgain", &BannerAdController::RequestAgain);
}

void BannerAdController::start() {
    if (globals::isDevelopperMode) return;
    ads::mobileAds().initialize(ads::settings().appId);
    RequestBanner();
}

void BannerAdController::RequestBanner() {
    const std::string& unit = adId_android.empty() ? ads::settings().bannerUnitId : adId_android;
    bannerView = ads::mobileAds().createBanner(unit, ads::AdSize::adaptiveFullWidth(),
                                               ads::AdPosition::Bottom);
    // Attached before loadAd(), so that a failure reported during that call still reaches the
    // handler.
    bannerView->onAdFailedToLoad +=
        [this](ads::BannerView* s, const ads::AdEventArgs& a) { HandleOnAdFailedToLoad(s, a); };
    bannerView->loadAd(ads::AdRequest{});
}

void BannerAdController::HandleOnAdFailedToLoad(ads::BannerView*, const ads::AdEventArgs&) {
    // Without a network there is no banner in this visit.
    if (internetReachable()) startRoutine("RequestAgain");
}

Routine BannerAdController::RequestAgain() {
    Log::info("sippai");
    // The failed view goes before the wait, not after it.
    if (bannerView) bannerView->destroy();
    co_await waitSeconds(3);
    RequestBanner();
}

void BannerAdController::DeleteBanner() {
    if (globals::isDevelopperMode) return;
    if (bannerView) bannerView->destroy();
}

void BannerAdController::StopLoadBanner() { stopRoutine("RequestAgain"); }

}  // namespace cf
