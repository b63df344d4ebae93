#pragma once
// Moving between scenes: the scene buttons with their start, view-mode, tutorial and next-stage
// flags, the full-screen fade before every button-driven load, the panel shown at once after the
// next-stage button, two small text fades, and the title screen's tap-to-start.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "platform/core/routine.h"

namespace cf {

template <class T>
class Declare;
class Image;
class SpriteRenderer;
class Text;
struct RectTransform;

// One full-screen fade picture per scene. The fade counts frames, not time, so it runs at the same
// pace while the game is stopped.
class SceneMoveEffect : public Behaviour {
public:
    float fadeSpeed = 0;  // opacity added per frame

    static void declare(Declare<SceneMoveEffect>& d);
    void validate(Validator& v) const;
    void awake() override;

    // Starts the fade towards that scene and returns at once. While a fade runs, further calls do
    // nothing: the first target wins.
    void LoadScene(const std::string& scene);
    bool isLoading() const { return loading_; }

private:
    Routine Load(std::string scene);

    Image* image = nullptr;
    Vec3 rootPosi{0, 0, 0};
    bool loading_ = false;
};

class SceneMoveButton : public Behaviour {
public:
    std::string sceneName;
    GameObject* sme = nullptr;
    bool isStart = false;
    bool isTutorial = false;
    bool isNextStage = false;
    bool isViewMode = false;

    static void declare(Declare<SceneMoveButton>& d);
    void validate(Validator& v) const;
    void start() override;

    void Onclick();

private:
    SceneMoveEffect* SME = nullptr;
};

// A panel that rests outside the screen and is on screen at once after the next-stage button.
class AfterNEXT : public Behaviour {
public:
    static inline bool isAfterNext = false;

    static void declare(Declare<AfterNEXT>& d);
    void start() override;

private:
    RectTransform* canvasPosi = nullptr;
    RectTransform* RT = nullptr;
};

// A text that blends from one colour to another over half a second of real time when its scene
// starts, so it also runs while the game is paused.
class FadeIn : public Behaviour {
public:
    Color startColor{1, 1, 1, 0};
    Color endColor{1, 1, 1, 1};

    static void declare(Declare<FadeIn>& d);
    void start() override;
    void update();

private:
    Text* text = nullptr;
    float timeRange = 0.5f;
    float endTime = 0;
    float passedTime = 0;
};

// A message that stays for one second of game time and fades out in the next; enabling it again
// replays it.
class ThanksFade : public Behaviour {
public:
    static void declare(Declare<ThanksFade>& d);
    void onEnable() override;
    void update();

private:
    Text* text = nullptr;
    float time = 0;
};

// The title's invitation: black until the first touch, then it brightens, holds a second,
// darkens and opens the next scene.
class SleepText : public Behaviour {
public:
    int speed = 1;  // degrees per frame; must divide 90

    static void declare(Declare<SleepText>& d);
    void validate(Validator& v) const;
    void start() override;
    void update();
    void fixedUpdate();

    static std::string nextScene(int prologue, int clearedStage);

private:
    Routine ChangeColor();

    Text* text = nullptr;
    int sleep = 0;  // 0 waiting, 1 brightening, 2 holding and darkening
    int n = 90;
};

// The title's picture, darkening on the same touch.
class Sleep : public Behaviour {
public:
    float speed = 1;  // degrees per frame; 90 must be a whole number of steps

    static void declare(Declare<Sleep>& d);
    void validate(Validator& v) const;
    void start() override;
    void fixedUpdate();

private:
    Routine Change();

    int sleep = 0;  // 0 waiting, 1 darkening, 2 done
    float n = 90;
    SpriteRenderer* SR = nullptr;
};

// Shows or hides its own object: the scenes bind it to the buttons that open and close panels.
class ActiveSwitch : public Behaviour {
public:
    static void declare(Declare<ActiveSwitch>& d);
    void Show();
    void Hide();
};

}  // namespace cf
