#pragma once
// The rewarded advert that grants the continue and the hints, and the interval video advert.
//
// RewardAdsSC keeps one advert loading or loaded, shows it when asked, pauses the game while it
// plays and hands the reward to whatever the scene attached to its reward event. The service may
// report at any time; the reward itself is passed on from the frame reaction, once per report.
//
// IntervalVideoAd tries once, one second after its object starts: English-language players only,
// from the fourth stage on, at most once per 180-second window of real time. It grants nothing.

#include <memory>
#include <string>
#include <vector>

#include "platform/services/ads.h"
#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "platform/core/routine.h"

namespace cf {

template <class T>
class Declare;

class RewardAdsSC : public Behaviour {
public:
    std::string adId_android;

    static void declare(Declare<RewardAdsSC>& d);

    void start() override;
    void update();

    void ShowRewardAd();
    void HandleRewardedAdFailedToLoad(ads::RewardedAd* sender, const ads::AdEventArgs& args);
    void HandleUserEarnedReward(ads::RewardedAd* sender, const ads::AdEventArgs& args);
    void HandleRewardedAdOpening(ads::RewardedAd* sender, const ads::AdEventArgs& args);
    void HandleRewardedAdClosed(ads::RewardedAd* sender, const ads::AdEventArgs& args);

    const ads::RewardedAd* advert() const { return rewardBasedVideo.get(); }

private:
    void RequestRewardBasedVideo();
    Routine RequestAgain();

    std::unique_ptr<ads::RewardedAd> rewardBasedVideo;
    bool isRewarded = false;
    std::vector<Binding> rewardEvent;
};

class IntervalVideoAd : public Behaviour {
public:
    static void declare(Declare<IntervalVideoAd>& d);

    void start() override;
    void update();

    void ShowRewardedAd();
    // Reads nothing of the behaviour: the service may answer after the object is gone.
    static void HandleShowResult(ads::ShowResult result);

private:
    float time = 0;
    bool Aded = false;
};

// The dump shows whether the advert is loaded.
template <>
struct FieldTraits<std::unique_ptr<ads::RewardedAd>> {
    static void load(const Json&, std::unique_ptr<ads::RewardedAd>&, LoadContext&) {
        throw FieldError("is set by code");
    }
    static Json save(const std::unique_ptr<ads::RewardedAd>& v) {
        if (!v) return nullptr;
        return v->isLoaded() ? "loaded" : "not loaded";
    }
    static void copy(std::unique_ptr<ads::RewardedAd>&, const std::unique_ptr<ads::RewardedAd>&,
                     const CopyContext&) {}
};

}  // namespace cf
