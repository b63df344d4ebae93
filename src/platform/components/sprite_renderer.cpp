/*
 * Registers the sprite's settings under their field names; atlasHint stays out because it is only
 * a lookup cache that drawing keeps, not a setting.
 */
#include "platform/components/sprite_renderer.h"

#include "platform/core/type_registry.h"

namespace cf {

void SpriteRenderer::declare(Declare<SpriteRenderer>& d) {
    d.field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("sortingOrder", &SpriteRenderer::sortingOrder, tuning::kDrawOrder)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY)
        .field("ignoreRotation", &SpriteRenderer::ignoreRotation);
}

}  // namespace cf
