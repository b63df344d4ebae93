#pragma once
// Roses falling behind the title: an emitter sweeping along the top of the screen releases pooled
// copies, and each copy drifts down at its own size, spin and pace until it leaves the bottom.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "platform/core/routine.h"

namespace cf {

template <class T>
class Declare;
class EffectPool;
class SpriteRenderer;

class RoseEmitter : public Behaviour {
public:
    GameObject* rose = nullptr;  // the falling-rose template
    float shotDelay = 0.5f;      // seconds between releases; above 0

    static void declare(Declare<RoseEmitter>& d);
    void validate(Validator& v) const;
    void start() override;

private:
    Routine Emit();

    EffectPool* EP = nullptr;
};

class BackRoseMove : public Behaviour {
public:
    std::vector<SpriteRef> roses;  // five pictures

    static void declare(Declare<BackRoseMove>& d);
    void validate(Validator& v) const;
    void onEnable() override;
    void fixedUpdate();

private:
    float sizeRange[2] = {0.4f, 0.6f};
    float torqueRange[2] = {-0.2f, 0.2f};  // degrees per physics step
    float speedRange[2] = {0.01f, 0.02f};  // world units per physics step
    float size = 0;
    float torque = 0;
    float speed = 0;
};

}  // namespace cf
