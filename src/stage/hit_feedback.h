#pragma once
// What a hit looks like, on the ship: the ship flashes red at the hit and then blinks for exactly
// as long as it cannot be hit again (while its hit effect is active: two seconds after a hit, and
// again after a continue), so a player sees when the immunity ends. The hit also shakes the
// picture for a moment and flashes the screen. Under the stored "reduced effects" there is no
// shake and no flash, and the immunity shows as a steady translucency instead of a blink.
//
// The blink follows game time (it stands still in a pause, and steady while play is stopped); the
// shake and the screen flash are counted in frames of real time, so a hard-mode stop, which halts
// game time at the hit, does not freeze them half-way.

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;
class Camera;
class Image;
class SpriteRenderer;

class HitFeedback : public Behaviour {
public:
    GameObject* flash = nullptr;  // a full-screen image, clear until a hit
    float flashAlpha = 0.45f;     // its opacity at the hit
    float flashSeconds = 0.18f;
    float shakeSeconds = 0.3f;
    float shakeAmplitude = 0.12f;  // world units at the hit, easing to 0
    float blinkPeriod = 0.16f;     // seconds of game time, shown half of it
    Color hitColor{1, 0.35f, 0.45f, 1};
    float hitColorSeconds = 0.12f;

    static void declare(Declare<HitFeedback>& d);
    void validate(Validator& v) const;
    void start() override;
    void lateUpdate();

private:
    void show(bool immune, bool stopped);

    GameObject* effect = nullptr;
    SpriteRenderer* sprite = nullptr;
    Image* flashImage = nullptr;
    bool reduced = false;
    bool wasImmune = false;
    bool wasStopped = false;
    float blinkTime = 0;  // game seconds since the hit (or the continue)
    float flashLeft = 0;  // seconds of the screen flash still to run
    float shakeLeft = 0;  // seconds of the shake still to run
};

}  // namespace cf
