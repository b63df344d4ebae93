#pragma once
// A short clip on the object itself: its scale and its sprite's alpha go from one value to
// another over `length` seconds. At the end it calls `onEnd` ("Class.Method"), an operation of a
// behaviour on the same object, found by name like a binding.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;

class Animation : public Behaviour {
public:
    float length = 0.5f;  // seconds
    float fromScale = 1;
    float toScale = 1;
    float fromAlpha = 1;
    float toAlpha = 1;
    bool playOnEnable = true;
    bool loop = false;
    bool useUnscaledTime = false;  // keeps playing while the game is stopped (time scale 0)
    PooledString onEnd;            // pooled: hit effects are copied while a stage runs

    static void declare(Declare<Animation>& d);
    void validate(Validator& v) const;

    void awake() override;
    void onEnable() override;
    void update();
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    float elapsed() const { return elapsed_; }

private:
    void apply(float t);
    float elapsed_ = 0;
    Vec3 baseScale_{1, 1, 1};
    float baseAlpha_ = 1;
    bool playing_ = false;
};

}  // namespace cf
