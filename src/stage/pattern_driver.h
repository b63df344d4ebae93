#pragma once
// How a pattern behaviour hands its work to the Enemy on its object: when created it hands over
// its firing routine(s); when it starts it sizes the pool, resets each kind and declares itself
// ready. Every pattern goes through these.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/routine.h"

namespace cf {

class BulletPool;
class GameObject;
class Validator;

namespace pattern {

// From awake: the routine becomes the Enemy's `ien` (and `ien2`, with DoubleCoroutine set).
void handOver(Behaviour& pattern, Routine ien);
void handOver(Behaviour& pattern, Routine ien, Routine ien2);
// From start: one kind per template, each reset, in order. Returns the pool on the object.
BulletPool* preparePool(Behaviour& pattern, const std::vector<GameObject*>& templates);
// Last in start: the Enemy may run the routines now.
void ready(Behaviour& pattern);
// What every pattern's data must hold for the hand-over: a BulletPool to fire from and an Enemy
// to run it on its object, and no other pattern there, since an Enemy runs one pattern's routines.
void checkDriver(const Behaviour& pattern, Validator& v);

}  // namespace pattern
}  // namespace cf
