/*
 * Holds the validation and camera checks that the pattern families share. The validators report
 * through the Validator and return normally, so one pass can collect several errors; cameraOf()
 * finds the camera that inView() later tests points against, and both accept null.
 */
#include "patterns/pattern.h"

#include "platform/core/camera.h"

namespace cf::pattern {

void needTemplate(Validator& v, const GameObject* bullet) {
    if (!bullet) v.error("bullet", "needs a bullet template");
}

void needTemplates(Validator& v, const std::vector<GameObject*>& bullet, size_t least,
                   size_t most) {
    if (bullet.size() < least || bullet.size() > most) {
        // SIZE_MAX as `most` means no upper limit.
        const std::string want = least == most ? std::to_string(least)
                                 : most == SIZE_MAX
                                     ? "at least " + std::to_string(least)
                                     : std::to_string(least) + " to " + std::to_string(most);
        // Singular for "1" and "at least 1", but plural for a range such as "1 to 3".
        const bool one = least == 1 && (most == 1 || most == SIZE_MAX);
        v.error("bullet", "needs " + want + (one ? " template" : " templates") + ", not " +
                              std::to_string(bullet.size()));
    }
    for (size_t k = 0; k < bullet.size(); ++k) {
        if (!bullet[k]) v.error("bullet", "element " + std::to_string(k) + " is empty");
    }
}

void needDelay(Validator& v, const std::string& field, float seconds, Delay rule) {
    if (rule == Delay::AboveZero) {
        // Written as a negated comparison so that NaN, which fails every ordering test, is
        // reported too.
        if (!(seconds > 0)) v.error(field, "must be above 0");
    } else if (!(seconds >= 0)) {
        v.error(field, "must be 0 or more");
    }
}

Camera* cameraOf(GameObject* camObj) { return camObj ? camObj->getComponent<Camera>() : nullptr; }

bool inView(const Camera* cam, const Vec3& posi) {
    if (!cam) return false;
    const Vec3 v = cam->worldToViewportPoint(posi);
    return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

}  // namespace cf::pattern
