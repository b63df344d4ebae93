/*
 * Two behaviours that show adverts through separate services. In RewardAdsSC the service's
 * callbacks change the time scale, set a flag or request another advert, and update() turns the
 * flag into calls of the scene's bindings. IntervalVideoAd counts game time in update(), makes one
 * attempt and only logs the outcome. Its time window is kept in globals::lastAdsTime, outside the
 * object, so it carries over from one instance to the next.
 */
#include "ads/rewarded.h"

#include "stage/progress.h"
#include "platform/base/device.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/base/store.h"
#include "platform/core/time.h"
#include "platform/core/type_registry.h"
#include "stage/enemy.h"
#include "stage/globals.h"

namespace cf {

// --- RewardAdsSC -----------------------------------------------------------------------------

void RewardAdsSC::declare(Declare<RewardAdsSC>& d) {
    d.field("adId_android", &RewardAdsSC::adId_android)
        .working("rewardBasedVideo", &RewardAdsSC::rewardBasedVideo)
        .working("isRewarded", &RewardAdsSC::isRewarded)
        .field("rewardEvent", &RewardAdsSC::rewardEvent)
        .method("ShowRewardAd", &RewardAdsSC::ShowRewardAd)
        .routine("RequestAgain", &RewardAdsSC::RequestAgain);
}

void RewardAdsSC::start() {
    if (!globals::isDevelopperMode) RequestRewardBasedVideo();
}

void RewardAdsSC::RequestRewardBasedVideo() {
    ads::MobileAds& service = ads::mobileAds();
    // Runs on each request, not just the first, because retries and the reload after a close come
    // through here as well.
    service.initialize(ads::settings().appId);
    // The unit identifier is a setting unless the scene names one.
    const std::string& unit = adId_android.empty() ? ads::settings().rewardedUnitId : adId_android;
    rewardBasedVideo = service.createRewardedAd(unit);
    ads::RewardedAd& ad = *rewardBasedVideo;
    // All four handlers are attached before loadAd(), so that an event raised during loading is
    // not missed.
    ad.onUserEarnedReward +=
        [this](ads::RewardedAd* s, const ads::AdEventArgs& a) { HandleUserEarnedReward(s, a); };
    ad.onAdOpening +=
        [this](ads::RewardedAd* s, const ads::AdEventArgs& a) { HandleRewardedAdOpening(s, a); };
    ad.onAdFailedToLoad += [this](ads::RewardedAd* s, const ads::AdEventArgs& a) {
        HandleRewardedAdFailedToLoad(s, a);
    };
    ad.onAdClosed +=
        [this](ads::RewardedAd* s, const ads::AdEventArgs& a) { HandleRewardedAdClosed(s, a); };
    ad.loadAd(ads::AdRequest{});
}

void RewardAdsSC::ShowRewardAd() {
    // start() requests no advert in this mode, so the reward is handed over directly, without
    // isRewarded or a wait for update().
    if (globals::isDevelopperMode) {
        for (const Binding& b : rewardEvent) b.invoke();
        return;
    }
    // A press while the advert is absent or still loading does nothing and is not remembered.
    if (rewardBasedVideo && rewardBasedVideo->isLoaded()) rewardBasedVideo->show();
}

void RewardAdsSC::HandleRewardedAdFailedToLoad(ads::RewardedAd*, const ads::AdEventArgs&) {
    // Without a network nothing more is asked for until the next scene visit.
    if (internetReachable()) startRoutine("RequestAgain");
}

Routine RewardAdsSC::RequestAgain() {
    co_await waitSeconds(3);
    RequestRewardBasedVideo();
}

void RewardAdsSC::HandleUserEarnedReward(ads::RewardedAd*, const ads::AdEventArgs&) {
    // Only noted here; the bindings run when update() next sees the flag, not inside the service's
    // callback.
    isRewarded = true;
    Time::setTimeScale(1);
}

void RewardAdsSC::HandleRewardedAdOpening(ads::RewardedAd*, const ads::AdEventArgs&) {
    Time::setTimeScale(0);
}

void RewardAdsSC::HandleRewardedAdClosed(ads::RewardedAd*, const ads::AdEventArgs&) {
    // Prepares the next advert whether or not this one earned a reward.
    RequestRewardBasedVideo();
}

void RewardAdsSC::update() {
    if (!isRewarded) return;
    isRewarded = false;  // first, so that a reward that reloads the scene is still handed on once
    for (const Binding& b : rewardEvent) b.invoke();
}

// --- IntervalVideoAd -------------------------------------------------------------------------

void IntervalVideoAd::declare(Declare<IntervalVideoAd>& d) {
    d.working("time", &IntervalVideoAd::time)
        .working("Aded", &IntervalVideoAd::Aded)
        .method("ShowRewardedAd", &IntervalVideoAd::ShowRewardedAd);
}

void IntervalVideoAd::start() { ads::videoAds().initialize(ads::settings().gameId); }

void IntervalVideoAd::update() {
    if (time < 1) {
        time += Time::deltaTime();
    } else if (!Aded) {
        ShowRewardedAd();
        // Set even when ShowRewardedAd() returned without showing anything, so a refused attempt
        // is not repeated by this object.
        Aded = true;
    }
}

void IntervalVideoAd::ShowRewardedAd() {
    Store* store = engine().store();
    const int lang = progress::read(store, progress::kLang);
    const double r = Time::realtimeSinceStartup();
    // With lastAdsTime at 0, r must exceed 180. An attempt at r = 400 stores 400 / 180 = 2, and
    // the next one then needs r / 180 > 3, that is more than 540 seconds.
    if (!(r / 180 > globals::lastAdsTime + 1) || lang != 0 || EnemyManager::enemyNumber < 3) return;
    globals::lastAdsTime = static_cast<int>(r) / 180;
    ads::VideoAds& service = ads::videoAds();
    const std::string& placement = ads::settings().rewardedPlacement;
    if (!service.isReady(placement)) return;  // the window counts as used
    service.show(placement, ads::ShowOptions{&IntervalVideoAd::HandleShowResult});
}

void IntervalVideoAd::HandleShowResult(ads::ShowResult result) {
    switch (result) {
        case ads::ShowResult::Failed:
            Log::error("The ad failed to be shown.");
            break;
        case ads::ShowResult::Skipped:
            Log::info("The ad was skipped before reaching the end.");
            break;
        case ads::ShowResult::Finished:
            Log::info("The ad was successfully shown.");
            break;
    }
}

}  // namespace cf
