#pragma once
// The behaviour on the root of the local advert panel and banner (templates named by the advert
// settings): it tells the service when the scene takes the objects away, carries the operations
// the panel's buttons are bound to, and holds the panel's words, which belong to the game.

#include <functional>
#include <string>

#include "platform/core/behaviour.h"

namespace cf {

template <class T>
class Declare;

namespace ads {

class AdPanel final : public Behaviour {
public:
    // "{}" stands for the whole seconds left.
    std::string rewardCountdown = "{}";
    std::string endCountdown = "{}";
    std::string rewardGranted;
    std::string watched;  // the interval advert ran to its end
    std::string thanks;   // replaces the countdown when it has run out
    int thanksFontSize = 64;

    std::function<void()> onClose;
    std::function<void()> onSkip;
    std::function<void()> onGone;

    static void declare(Declare<AdPanel>& d);
    void Close() {
        if (auto f = onClose) f();
    }
    void Skip() {
        if (auto f = onSkip) f();
    }
    void onDestroy() override {
        auto f = std::move(onGone);
        onClose = onSkip = onGone = nullptr;
        if (f) f();
    }
};

}  // namespace ads
}  // namespace cf
