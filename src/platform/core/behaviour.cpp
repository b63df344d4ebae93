/*
 * Starts and stops a behaviour's routines through the engine's scheduler. A routine passed as an
 * lvalue stays with the caller; one passed as an rvalue or started by name is handed over to the
 * behaviour, and only that kind can be stopped by name.
 */
#include "platform/core/behaviour.h"

#include "platform/core/engine.h"
#include "platform/base/log.h"

namespace cf {

Behaviour::~Behaviour() = default;

void Behaviour::setEnabled(bool enabled) { engine().setEnabled(*this, enabled); }

void Behaviour::startRoutine(Routine& routine) {
    if (!routine.valid()) return;
    if (!object_->activeInHierarchy()) {
        Log::warning("routine not started: " + object_->path() + " is inactive");
        return;
    }
    engine().scheduler().start(routine.handle(), this);
}

void Behaviour::startRoutine(Routine&& routine) {
    if (!routine.valid()) return;
    if (!object_->activeInHierarchy()) {
        Log::warning("routine not started: " + object_->path() + " is inactive");
        return;
    }
    Routine::Handle h = routine.release();
    h.promise().ownedByHost = true;
    engine().scheduler().start(h, this);
}

void Behaviour::startRoutine(std::string_view name) {
    auto it = type_->routines.find(name);
    if (it == type_->routines.end()) {
        Log::error(type_->name + " has no routine named " + std::string(name));
        return;
    }
    Routine r = it->second(*this);
    // Points at the table's key rather than at the argument, whose text may be gone while the
    // routine still runs.
    r.handle().promise().name = &it->first;
    startRoutine(std::move(r));
}

void Behaviour::stopRoutine(Routine& routine) {
    if (routine.valid()) engine().scheduler().stop(routine.handle().promise());
}

void Behaviour::stopRoutine(std::string_view name) {
    Scheduler& s = engine().scheduler();
    Routine::promise_type* p = hostedHead_;
    while (p) {
        // Read before the discard, after which the promise holding the link may no longer exist.
        // The walk goes on after a match, so every hosted routine of that name stops.
        Routine::promise_type* next = p->nextHosted;
        if (p->ownedByHost && p->name && *p->name == name)
            s.discard(Routine::Handle::from_promise(*p));
        p = next;
    }
}

void Behaviour::stopAllRoutines() { engine().stopHostedRoutines(*this); }

}  // namespace cf
