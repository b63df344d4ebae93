#include "platform/engine_types.h"

#include "platform/camera.h"
#include "platform/sprite_renderer.h"
#include "platform/type_registry.h"
#include "platform/ui.h"

namespace cf {

void registerEngineTypes() {
    TypeRegistry& r = TypeRegistry::instance();
    r.add<Camera>("Camera");
    r.add<SpriteRenderer>("SpriteRenderer");
    r.add<Canvas>("Canvas");
    r.add<Image>("Image");
    r.add<Text>("Text");
    r.add<Button>("Button");
}

}  // namespace cf
