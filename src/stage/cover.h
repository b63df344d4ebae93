#pragma once
// The screen cover and the stopped-game panel. The cover fades towards the target opacity the hit
// reaction sets, a fixed fraction per frame (frames, not game time: it keeps fading while the game
// is stopped), tints a group of interface images with the target and, once almost opaque, reveals
// the panel. The panel keeps the clear view hidden and, in hard mode, offers one continue.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "platform/base/math.h"

namespace cf {

template <class T>
class Declare;
class Image;
class SpriteRenderer;

class Back : public Behaviour {
public:
    float a = 0;
    GameObject* text = nullptr;
    std::vector<GameObject*> syncUI;
    GameObject* timerBackObj = nullptr;

    static void declare(Declare<Back>& d);
    void validate(Validator& v) const;

    void start() override;
    void update();

    float speedNow() const { return speed; }

private:
    void ChangeOtherUIColor();

    SpriteRenderer* SR = nullptr;
    Color nowC{0, 0, 0, 0};
    Color oldC{0, 0, 0, 0};
    float speed = 0.02f;
    Image* timerBack = nullptr;
};

class GameStateLimitter : public Behaviour {
public:
    GameObject* clearView = nullptr;
    GameObject* AdButton = nullptr;
    GameObject* backCover = nullptr;

    static void declare(Declare<GameStateLimitter>& d);
    void validate(Validator& v) const;

    void start() override;
    void update();
    void Reward();
};

}  // namespace cf
