#include "platform/engine_types.h"

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/camera.h"
#include "platform/click_target.h"
#include "platform/image_filter.h"
#include "platform/input_field.h"
#include "platform/line_break_text.h"
#include "platform/line_renderer.h"
#include "platform/sprite_renderer.h"
#include "platform/trail_renderer.h"
#include "platform/type_registry.h"
#include "platform/ui.h"

namespace cf {

void registerEngineTypes() {
    TypeRegistry& r = TypeRegistry::instance();
    r.add<Camera>("Camera");
    r.add<ImageFilter>("ImageFilter");
    r.add<SpriteRenderer>("SpriteRenderer");
    r.add<TrailRenderer>("TrailRenderer");
    r.add<LineRenderer>("LineRenderer");
    r.add<Animation>("Animation");
    r.add<Canvas>("Canvas");
    r.add<Image>("Image");
    r.add<Text>("Text");
    r.add<Button>("Button");
    r.add<InputField>("InputField");
    r.add<LineBreakText>("LineBreakText");
    r.add<ClickTarget>("ClickTarget");
    r.add<AudioSource>("AudioSource");
}

}  // namespace cf
