/*
 * Works out world placement from local values by walking up the parent chain, and finds and names
 * objects by their path. Nothing is cached, so a world reading costs one step per ancestor and is
 * current after any change above. Changes to the active flag, tag or parent are handed to the
 * Engine.
 */
#include "platform/core/object.h"

#include <cassert>

#include "platform/core/engine.h"

namespace cf {

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform : nullptr;
}

Transform& Transform::root() {
    Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return *t;
}

void Transform::movePose(float* first, uint32_t stride) {
    assert(!first || stride > 0);
    // The values are read before stride_ and own_ change, since afterwards pose() looks in the new
    // place. The address is stored in the bytes of own_, which held the old pose; the setters then
    // write the values to wherever pose() now leads.
    const Vec3 p = localPosition();
    const Quat q = localRotation();
    stride_ = first ? stride : 0;
    if (first) std::memcpy(own_, &first, sizeof first);
    setLocalPosition(p);
    setLocalRotation(q);
}

Vec3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->transformPoint(localPosition()) : localPosition();
}

void Transform::setPosition(const Vec3& world) {
    const Transform* p = parent();
    setLocalPosition(p ? p->inverseTransformPoint(world) : world);
}

Quat Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * localRotation() : localRotation();
}

void Transform::setRotation(const Quat& world) {
    const Transform* p = parent();
    // Since world = parent * local, the parent's inverse goes on the left; quaternion products do
    // not commute.
    setLocalRotation(p ? glm::inverse(p->rotation()) * world : world);
}

Vec3 Transform::lossyScale() const {
    const Transform* p = parent();
    // Multiplies scales axis by axis and leaves out the rotations between levels.
    return p ? p->lossyScale() * localScale_ : localScale_;
}

Vec3 Transform::eulerAngles() const { return cf::eulerAngles(rotation()); }

float Transform::angleZ() const { return eulerZ(rotation()); }

Vec3 Transform::up() const { return rotation() * Vec3(0, 1, 0); }

Vec3 Transform::right() const { return rotation() * Vec3(1, 0, 0); }

Vec3 Transform::transformPoint(const Vec3& local) const {
    // Scale, then rotation, then offset: unrotated, with scale 2 and position (5, 0, 0), the point
    // (1, 0, 0) becomes (7, 0, 0) in the parent.
    Vec3 inParent = localRotation() * (localScale_ * local) + localPosition();
    const Transform* p = parent();
    return p ? p->transformPoint(inParent) : inParent;
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    const Transform* p = parent();
    Vec3 inParent = p ? p->inverseTransformPoint(world) : world;
    Vec3 unrotated = glm::inverse(localRotation()) * (inParent - localPosition());
    // An axis scaled to 0 has no inverse; it gives 0 instead of an infinity or NaN.
    auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y),
            safeDiv(unrotated.z, localScale_.z)};
}

void GameObject::setActive(bool active) { engine_.setActive(*this, active); }

void GameObject::setTag(std::string tag) { engine_.setTag(*this, std::move(tag)); }

void GameObject::placeUnderParent(const Vec3& world, const Quat& worldRotation) {
    transform.setPosition(world);
    transform.setRotation(worldRotation);
}

void GameObject::setParent(GameObject* parent, bool worldPositionStays) {
    engine_.setParent(*this, parent, worldPositionStays);
}

GameObject* findByPath(std::span<GameObject* const> objects, std::string_view path) {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (GameObject* o : objects) {
        if (o->name != head || o->isDestroyed()) continue;
        if (slash == std::string_view::npos) return o;
        // A miss below one match does not end the search: with two objects named Panel,
        // "Panel/Button" is found under the second if the first has no Button.
        if (GameObject* found = findByPath(o->children(), path.substr(slash + 1))) return found;
    }
    return nullptr;
}

GameObject* GameObject::find(std::string_view path) const { return findByPath(children_, path); }

std::string GameObject::path() const {
    // Built from the root down in one pass: rebuilding the parent's path at every level would
    // cost the square of the depth.
    std::vector<const GameObject*> chain;
    std::size_t length = 0;
    for (const GameObject* o = this; o; o = o->parent_) {
        chain.push_back(o);
        length += o->name.size() + 1;
    }
    std::string out;
    out.reserve(length);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // The iterator test matters when the root's name is empty: out is still empty at the
        // second name, which needs its slash all the same.
        if (!out.empty() || it != chain.rbegin()) out += '/';
        out += (*it)->name;
    }
    return out;
}

}  // namespace cf
