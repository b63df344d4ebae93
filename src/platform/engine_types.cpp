/*
 * Adds the engine's component types to the single TypeRegistry, each under a string that repeats
 * its class name. The registry is the only state touched, and nothing is created here: a call only
 * pairs names with types, in the order written.
 */
#include "platform/engine_types.h"

#include "platform/components/animation.h"
#include "platform/audio/audio_source.h"
#include "platform/core/camera.h"
#include "platform/components/click_target.h"
#include "platform/components/image_filter.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/line_break_text.h"
#include "platform/components/line_renderer.h"
#include "platform/components/sprite_renderer.h"
#include "platform/components/trail_renderer.h"
#include "platform/core/type_registry.h"
#include "platform/services/ad_panel.h"
#include "platform/ui/back_key.h"
#include "platform/ui/ui.h"

namespace cf {

// Takes the registry by reference, so the entries land in the shared instance and not in a local
// copy.
void registerEngineTypes() {
    TypeRegistry& r = TypeRegistry::instance();
    r.add<Camera>("Camera");
    r.add<ImageFilter>("ImageFilter");
    // The registered name leaves out the ads namespace.
    r.add<ads::AdPanel>("AdPanel");
    r.add<SpriteRenderer>("SpriteRenderer");
    r.add<TrailRenderer>("TrailRenderer");
    r.add<LineRenderer>("LineRenderer");
    r.add<Animation>("Animation");
    r.add<Canvas>("Canvas");
    r.add<Image>("Image");
    r.add<Text>("Text");
    r.add<Button>("Button");
    r.add<BackKey>("BackKey");
    r.add<InputField>("InputField");
    r.add<Slider>("Slider");
    r.add<LineBreakText>("LineBreakText");
    r.add<ClickTarget>("ClickTarget");
    r.add<AudioSource>("AudioSource");
}

}  // namespace cf
