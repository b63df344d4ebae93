#pragma once
// Scene objects: a name, a tag, an active flag, a place in the hierarchy, a transform and an
// ordered list of behaviours. Objects are made and destroyed through the Engine.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/compact_list.h"
#include "platform/core/object_memory.h"

namespace cf {

class Behaviour;
class Engine;
class GameObject;

// UI objects carry a rectangle relative to their parent's rectangle (the root canvas for the top).
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    bool operator==(const RectTransform&) const = default;
};

// The local position and rotation are seven floats (x, y, z, then the rotation's w, x, y, z),
// `stride` floats apart: the transform's own by default, or entries of a behaviour's dense
// columns when that behaviour steps many objects at once (see BulletMove).
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const;
    Transform& root();

    Vec3 localPosition() const {
        const Pose p = pose();
        return {p.at[0], p.at[p.stride], p.at[2 * p.stride]};
    }
    void setLocalPosition(const Vec3& v) {
        const Pose p = pose();
        p.at[0] = v.x;
        p.at[p.stride] = v.y;
        p.at[2 * p.stride] = v.z;
    }
    Quat localRotation() const {
        const Pose p = pose();
        return Quat(p.at[3 * p.stride], p.at[4 * p.stride], p.at[5 * p.stride], p.at[6 * p.stride]);
    }
    void setLocalRotation(const Quat& q) {
        const Pose p = pose();
        p.at[3 * p.stride] = q.w;
        p.at[4 * p.stride] = q.x;
        p.at[5 * p.stride] = q.y;
        p.at[6 * p.stride] = q.z;
    }
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s) { localScale_ = s; }

    // Moves the local position and rotation to seven floats `stride` apart from `first` (their
    // values go along), or back into the transform's own storage with nullptr.
    void movePose(float* first, uint32_t stride);
    bool hasOwnPose() const { return stride_ == 0; }

    Vec3 position() const;
    void setPosition(const Vec3& world);
    Quat rotation() const;
    void setRotation(const Quat& world);
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const;  // world, each in [0, 360)
    float angleZ() const;      // world angle about the screen's normal, in [0, 360)

    Vec3 up() const;     // local up (0, 1, 0) in world space
    Vec3 right() const;  // local right (1, 0, 0) in world space

    // World position of a local point, and back.
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;

private:
    struct Pose {
        float* at;
        uint32_t stride;
    };
    Pose pose() const {
        if (stride_ == 0) return {own_, 1};
        float* at;
        std::memcpy(&at, own_, sizeof at);
        return {at, stride_};
    }

    // What placing an object reads and writes comes first: it ends the slot's first cache line
    // (see GameObject). The seven floats are the pose itself while stride_ is 0; once moved,
    // the same bytes hold where the pose went, so the head stays 32 bytes either way.
    mutable float own_[7] = {0, 0, 0, 1, 0, 0, 0};
    uint32_t stride_ = 0;
    GameObject& owner_;
    Vec3 localScale_{1, 1, 1};

public:
    RectTransform rect;
    bool hasRect = false;
};

// Told when an object's own active flag changes (before any reaction runs) and when the object
// is freed. Object pools keep their free copies this way instead of scanning their lists.
class ActiveSelfWatcher {
public:
    virtual void activeSelfChanged(GameObject& object, bool active) = 0;
    virtual void watchedObjectFreed(GameObject& object) = 0;

protected:
    ~ActiveSelfWatcher() = default;
};

class GameObject {
private:
    // What handing out and activating a pooled copy reads and writes comes first and fills the
    // first cache line of the object's 64-byte-aligned slot: the parent, the heads of the two
    // lists (one pointer each, nothing else to read when a list is empty), the flags, and the
    // transform's pose.
    GameObject* parent_ = nullptr;
    CompactList<Behaviour*, PooledAllocator<Behaviour*>> components_;
    CompactList<GameObject*> children_;
    uint32_t watchCookie_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool isTemplate_ = false;
    bool inScene_ = false;  // counted among the scene's objects (not a template)

public:
    Transform transform{*this};

private:
    ActiveSelfWatcher* watcher_ = nullptr;
    Engine& engine_;

public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Pooled, as a copy of a template takes its name (object_memory.h).
    PooledString name;

    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activation runs onEnable (and awake on first activation) for the subtree that became
    // active; deactivation runs onDisable and takes the subtree's routines off the scheduler.
    void setActive(bool active);

    GameObject* parent() const { return parent_; }
    // Whether `other` is this object or lies below it.
    bool holds(const GameObject& other) const {
        for (const GameObject* up = &other; up; up = up->parent_) {
            if (up == this) return true;
        }
        return false;
    }
    std::span<GameObject* const> children() const { return children_; }
    GameObject* child(size_t index) const {
        return index < children_.size() ? children_[index] : nullptr;
    }
    // The world position and rotation at once, as a pool places the copy it hands out. The
    // parent is read here, not through the transform: a top-level copy is placed without
    // reading past the first line of its slot, and inline: a pool's hand-out makes no call.
    void setPositionAndRotation(const Vec3& world, const Quat& worldRotation) {
        if (parent_) return placeUnderParent(world, worldRotation);
        transform.setLocalPosition(world);
        transform.setLocalRotation(worldRotation);
    }
    // Re-parents; the local values are kept unless worldPositionStays.
    void setParent(GameObject* parent, bool worldPositionStays = false);
    // Finds a descendant by a path of names ("Panel/Button").
    GameObject* find(std::string_view path) const;
    // Path of names from the scene root, "Canvas/ClearView".
    std::string path() const;

    std::span<Behaviour* const> components() const { return components_; }
    template <class T>
    T* getComponent() const {
        for (Behaviour* b : components_) {
            if (auto* t = dynamic_cast<T*>(b)) return t;
        }
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren() const;
    template <class T>
    T* addComponent();

    Engine& engine() const { return engine_; }
    bool isTemplate() const { return isTemplate_; }
    bool isDestroyed() const { return destroyPending_; }
    // Where a template came from ("bullets/round_red"), for the dump and error messages.
    std::string_view templateName() const { return templateName_; }

    // One watcher at most (the pool that made the object); the cookie is the watcher's own.
    void setActiveSelfWatcher(ActiveSelfWatcher* watcher, uint32_t cookie = 0) {
        watcher_ = watcher;
        watchCookie_ = cookie;
    }
    ActiveSelfWatcher* activeSelfWatcher() const { return watcher_; }
    uint32_t watchCookie() const { return watchCookie_; }

private:
    friend class Engine;
    friend class SceneLoader;
    friend class FileLoad;
    explicit GameObject(Engine& engine) : engine_(engine) {}
    void placeUnderParent(const Vec3& world, const Quat& worldRotation);

    std::string tag_;
    bool destroyPending_ = false;
    bool survivesLoads_ = false;
    PooledString templateName_;
};

// The first object along a path of names ("Panel/Button") whose head is one of these objects;
// objects waiting to be destroyed are passed over.
GameObject* findByPath(std::span<GameObject* const> objects, std::string_view path);

}  // namespace cf
