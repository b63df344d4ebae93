#include "decor/screen_effect.h"

#include "platform/components/image_filter.h"
#include "platform/core/refs.h"
#include "platform/core/type_registry.h"
#include "platform/core/engine.h"
#include "stage/progress.h"
#include "stage/timer.h"
#include "platform/base/utf8.h"

namespace cf {

void ImageEffect::declare(Declare<ImageEffect>& d) {
    d.field("material", &ImageEffect::material).working("filter", &ImageEffect::filter_);
}

void ImageEffect::validate(Validator& v) const {
    if (material.size() != 2) {
        v.error("material", "needs two effects: hard mode, then normal mode");
    }
    for (const std::string& m : material) {
        if (!ImageFilter::knownEffect(m)) v.error("material", "has an unknown effect " + quote(m));
    }
    if (!getComponent<ImageFilter>()) v.error("filter", "needs an ImageFilter on the same object");
}

void ImageEffect::awake() { filter_ = getComponent<ImageFilter>(); }

// After every reaction of the frame and before drawing: a mode switched in this frame shows in
// the picture drawn at its end.
// Under "reduced effects" hard mode keeps the normal look: its orange frame says the mode
// without the split colours.
void ImageEffect::lateUpdate() {
    if (!filter_ || material.size() != 2) return;
    const bool reduced = progress::read(engine().store(), progress::kReducedEffects) == 1;
    filter_->effect = material[Timer::isHardMode && !reduced ? 0 : 1];
}

}  // namespace cf
