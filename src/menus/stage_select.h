#pragma once
// The stage select: twelve recycled items along a zigzag path over the 25 stages, each painted
// cleared, playable or locked from the stored progress and the mode; the camera the player drags;
// the caption of the selected stage; one-time explanation overlays; the hard-mode switch.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;
class Camera;
class ClickTarget;
class SpriteRenderer;
class Text;

class StageChange : public Behaviour {
public:
    int stageNum = 0;
    SpriteRef Locked;
    SpriteRef notCleared;
    SpriteRef cleared;

    static void declare(Declare<StageChange>& d);
    void validate(Validator& v) const;
    void start() override;
    void fixedUpdate();

    void Select();

    // Which picture a stage shows for the stored progress s in a mode.
    enum class Look { Cleared, NotCleared, Locked };
    static Look lookOf(int stage, bool hard, int s);

private:
    void SpriteChange();
    static int ReturnInt(Vec3 CPosi);
    void ChangePosi(int i, Vec3 posi);

    SpriteRenderer* SR = nullptr;
    Vec3 CPosi{0, 0, 0};
    Vec3 CCPosi{0, 0, 0};
    GameObject* camObj = nullptr;
    Camera* cam = nullptr;
    bool oldBool = false;
    int clearedStage = -1;
};

// The stage number on an item's picture: two digit pictures below it, kept in step with the
// item's (recycled) number.
class StageNumber : public Behaviour {
public:
    std::string digitPrefix = "digit_";  // pictures digit_0 … digit_9
    float spacing = 0.26f;               // world units between the digits' centres

    static void declare(Declare<StageNumber>& d);
    void validate(Validator& v) const;
    void start() override;
    void update();

private:
    void show(int number);

    StageChange* item = nullptr;
    int shown = -1;
};

// An item fades as it slides under the panels laid over the path (the formula, its hint and
// coefficient boxes) and cannot be tapped through them, so a badge going under one is seen to
// go rather than lost half hidden.
class UnderPanels : public Behaviour {
public:
    std::vector<GameObject*> panels;  // canvas objects

    static void declare(Declare<UnderPanels>& d);
    void validate(Validator& v) const;
    void start() override;
    void lateUpdate();

    // Of the item's tap area on the screen, the share under the panel that covers most of it.
    static float coveredShare(const ClickTarget& area, const std::vector<GameObject*>& panels);
    float shown() const { return shown_; }

private:
    float shown_ = 1;
    ClickTarget* area = nullptr;
};

// The marker around the item that shows the selected stage; hidden while no item shows it, and
// faded with it.
class StageMarker : public Behaviour {
public:
    static void declare(Declare<StageMarker>& d);
    void start() override;
    void lateUpdate();

private:
    SpriteRenderer* SR = nullptr;
};

class CameraMove : public Behaviour {
public:
    static inline float lastPosiY = -1.3f;

    static void declare(Declare<CameraMove>& d);
    void start() override;
    void update();

    void OnSceneChange();

    // World units a wheel notch moves the view (a page is several notches).
    static constexpr float kScrollStep = 0.6f;
    // How far the view goes: from the first badge at the bottom to the last one low enough to
    // stand clear of the panels at the top.
    static constexpr float kLowestY = -2.0f, kHighestY = 18.0f;
    // Eases the view to height y over the next frames (a stage picked under a panel).
    void easeTo(float y) { easeTarget = std::clamp(y, kLowestY, kHighestY); }
    bool easing() const { return easeTarget.has_value(); }

private:
    void CameraControl();

    Vec3 cameraPos{0, 0, 0};
    Vec3 mousePos{0, 0, 0};
    Vec3 upRightPosi{0, 0, 0};
    Vec3 downRightPosi{0, 0, 0};
    Camera* cam = nullptr;
    float yRange = 0;
    bool dragging = false;  // the press began in this scene
    std::optional<float> easeTarget;
};

// The panels over the path (formula, hint, coefficients, the curve's plot) slide out of the way
// while the path is dragged or scrolled, so that every badge can be seen and tapped; they come
// back when a stage is picked, and a picked badge that they would cover is brought down clear
// of them.
class PanelFold : public Behaviour {
public:
    std::vector<GameObject*> panels;  // canvas objects, slid out to the left
    GameObject* plot = nullptr;       // a world object carried by the camera, slid out right
    GameObject* view = nullptr;       // the camera that scrolls the path (CameraMove)

    static void declare(Declare<PanelFold>& d);
    void validate(Validator& v) const;
    void start() override;
    void lateUpdate();

    // 0 in place, 1 folded away.
    float folded() const { return fold; }

private:
    void place();
    void keepSelectedClear();

    float fold = 0;
    bool folding = false;
    float lastViewY = 0;
    bool selecting = false;
    bool checkedAtStart = false;
    std::vector<Vec2> restAt;
    Vec3 plotRest{0, 0, 0};
    CameraMove* camera = nullptr;
};

// "{stage}" in the caption stands for the stage index.
class StageSelectText : public Behaviour {
public:
    std::string additionalText;
    std::string EText = "Stage {stage}";
    std::string JText = "ステージ {stage}";

    static void declare(Declare<StageSelectText>& d);
    void start() override;
    void update();

    std::string caption(int stage, bool japanese) const;

private:
    void show();

    Text* text = nullptr;
    unsigned language_ = 0;
};

// The selected stage's best result in the current mode, in the player's language: "{hits}" stands
// for the hits taken in the best clear, "{seconds}" for the longest survival of a loss.
class StageRecordText : public Behaviour {
public:
    std::string ENone = "No record yet";
    std::string JNone = "記録なし";
    std::string ECleared = "Best: cleared, hits: {hits}";
    std::string JCleared = "記録: クリア・被弾 {hits}";
    std::string ELost = "Best: {seconds} s";
    std::string JLost = "記録: {seconds} 秒";

    static void declare(Declare<StageRecordText>& d);
    void start() override;
    void update();

    std::string words(int stage, bool hard, bool japanese) const;

private:
    void show();

    Text* text = nullptr;
    unsigned language_ = 0;
};

// A one-time explanation: gone for good once its button has been pressed.
class stageSelectTutorials : public Behaviour {
public:
    std::string dataName;  // the stored key of its dismissal

    static void declare(Declare<stageSelectTutorials>& d);
    void validate(Validator& v) const;
    void awake() override;

    void Onclick();
};

// Hard mode, offered once the ending has been seen.
class SwitchButtonSC : public Behaviour {
public:
    static void declare(Declare<SwitchButtonSC>& d);
    void start() override;

    void OnClick();
};

// The switch's label: which mode is on, in the player's language.
class ModeLabel : public Behaviour {
public:
    std::string EText;  // normal mode
    std::string JText;
    std::string EHardText;  // hard mode
    std::string JHardText;

    static void declare(Declare<ModeLabel>& d);
    void start() override;
    void update();

private:
    Text* text = nullptr;
    bool japanese = false;
};

}  // namespace cf
