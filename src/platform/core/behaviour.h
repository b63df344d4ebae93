#pragma once
// The base of every behaviour. The engine calls the reactions a type declares; `update`,
// `fixedUpdate` and `lateUpdate` are found at compile time (plain member functions, no virtual
// call inside the engine's loops), the rarer reactions are virtual.

#include <cstdint>
#include <string_view>

#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace cf {

struct TypeInfo;

class Behaviour {
public:
    Behaviour() = default;
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;
    virtual ~Behaviour();

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const { return object_->transform; }
    Engine& engine() const { return *engine_; }
    const TypeInfo& type() const { return *type_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

    template <class T>
    T* getComponent() const {
        return object_->getComponent<T>();
    }

    // Starts a routine object that someone keeps (resumes it when it was stopped).
    void startRoutine(Routine& routine);
    // Starts a routine that this behaviour keeps until it ends or is stopped.
    void startRoutine(Routine&& routine);
    // Starts a fresh run of the routine declared under this name.
    void startRoutine(std::string_view name);
    void stopRoutine(Routine& routine);
    // Stops every routine of that name started by name on this behaviour.
    void stopRoutine(std::string_view name);
    void stopAllRoutines();

private:
    friend class Engine;
    friend class Scheduler;
    friend class FileLoad;
    template <class T>
    friend class TypeStore;

    GameObject* object_ = nullptr;
    // The object's engine, kept here too: a reaction reaching the engine reads its own
    // behaviour, not another line of the object.
    Engine* engine_ = nullptr;
    const TypeInfo* type_ = nullptr;
    Routine::promise_type* hostedHead_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enableCalled_ = false;  // onEnable ran and onDisable has not yet
    uint32_t storeSlot_ = 0;
    uint32_t startSlot_ = 0;  // where in the engine's start queue, while startQueued_
};

}  // namespace cf
