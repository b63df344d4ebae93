#pragma once
// The banner along the bottom edge of the stage select and the title, served by the mobile
// advertising service. It is requested when its object starts and asked for again three seconds
// of game time after a failed load while a network is reachable; buttons can remove it or stop a
// retry that is waiting. The banner goes with its controller: a scene left behind takes its
// banner along, and the next scene's controller asks for its own.

#include <memory>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/routine.h"
#include "platform/services/ads.h"

namespace cf {

template <class T>
class Declare;

class BannerAdController : public Behaviour {
public:
    std::string adId_android;  // empty: the unit identifier of the advert settings

    static void declare(Declare<BannerAdController>& d);
    void start() override;

    void HandleOnAdFailedToLoad(ads::BannerView* sender, const ads::AdEventArgs& args);
    Routine RequestAgain();
    void DeleteBanner();
    void StopLoadBanner();

    const ads::BannerView* banner() const { return bannerView.get(); }

private:
    void RequestBanner();

    std::unique_ptr<ads::BannerView> bannerView;
};

}  // namespace cf
