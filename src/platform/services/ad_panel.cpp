/*
 * Registers the panel's texts, font size and its Close and Skip operations by name in the type
 * registry; the std::function callbacks are not registered and have to be set from code.
 */
#include "platform/services/ad_panel.h"

#include "platform/core/type_registry.h"

namespace cf::ads {

void AdPanel::declare(Declare<AdPanel>& d) {
    d.field("rewardCountdown", &AdPanel::rewardCountdown)
        .field("endCountdown", &AdPanel::endCountdown)
        .field("rewardGranted", &AdPanel::rewardGranted)
        .field("watched", &AdPanel::watched)
        .field("thanks", &AdPanel::thanks)
        .field("thanksFontSize", &AdPanel::thanksFontSize, tuning::kFontPixels)
        .method("Close", &AdPanel::Close)
        .method("Skip", &AdPanel::Skip);
}

}  // namespace cf::ads
