#pragma once
// The visual side of bullets and hits: a one-kind pool of decorative objects placed by position
// only, a particle that flies off in a random direction until its animation ends, and the wipe
// that keeps a reused object's trail from streaking from where it was parked.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/base/math.h"
#include "platform/core/routine.h"

namespace cf {

template <class T>
class Declare;
class TrailRenderer;

class EffectPool : public Behaviour {
public:
    std::vector<GameObject*> poolEffectList;

    static void declare(Declare<EffectPool>& d);

    void CreatePool(GameObject* obj, int objCount);
    // Null once kMaxCopies are all in play (said once in the log).
    GameObject* GetObject(const Vec3& posi);
    // A burst or two of particles is a few dozen; this many is a runaway, and each request
    // scans the list.
    static constexpr size_t kMaxCopies = 4096;

private:
    bool full_ = false;
    GameObject* CreateNewObject();

    GameObject* effectObj = nullptr;
};

class EffectMove : public Behaviour {
public:
    static void declare(Declare<EffectMove>& d);

    void onEnable() override;
    void update();
    void OnAnimationEnd();

    // For tests: a known flight instead of the drawn one.
    void setFlight(float speedValue, float angleDegrees);

private:
    float speed = 0;
    float angle = 0;
    Vec3 direction{0, 0, 0};
};

class TailContro : public Behaviour {
public:
    static void declare(Declare<TailContro>& d);

    void awake() override;
    void onEnable() override;

private:
    Routine Trail();

    TrailRenderer* TR = nullptr;
    float time = 0;
};

}  // namespace cf
