/*
 * Replaces the AdPanel's five changing words with Japanese ones on waking, if the store says the
 * player uses Japanese; otherwise the panel keeps its own.
 */
#include "ads/advert_words.h"

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "platform/services/ad_panel.h"
#include "stage/progress.h"

namespace cf {

void AdvertWords::declare(Declare<AdvertWords>& d) {
    d.field("JRewardCountdown", &AdvertWords::JRewardCountdown)
        .field("JEndCountdown", &AdvertWords::JEndCountdown)
        .field("JRewardGranted", &AdvertWords::JRewardGranted)
        .field("JWatched", &AdvertWords::JWatched)
        .field("JThanks", &AdvertWords::JThanks);
}

void AdvertWords::validate(Validator& v) const {
    // Filed under JThanks, though all five words depend on the panel.
    if (!getComponent<ads::AdPanel>()) v.error("JThanks", "needs the AdPanel on the same object");
}

// Before the service reads the words: it reads them from the panel it has just made.
void AdvertWords::awake() {
    auto* words = getComponent<ads::AdPanel>();
    // Without a panel this returns before the store is consulted.
    if (!words || !progress::japanese(engine().store())) return;
    // Copied verbatim, so a countdown's "{}" reaches the panel unfilled.
    words->rewardCountdown = JRewardCountdown;
    words->endCountdown = JEndCountdown;
    words->rewardGranted = JRewardGranted;
    words->watched = JWatched;
    words->thanks = JThanks;
}

}  // namespace cf
