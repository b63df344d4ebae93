#pragma once
// What a stage says about itself while it plays: which stage and mode ("Stage 7 · Hard"), in
// normal mode one mark per hit still allowed, and in hard mode a tinted border so that it never
// looks like normal mode. Texts come in both languages, picked by the stored "Lang".

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;
class EffectEmitter;

class StageHud : public Behaviour {
public:
    GameObject* label = nullptr;
    // "{stage}" is replaced by the stage index, "{mode}" by the mode's name.
    std::string JText = "ステージ {stage} · {mode}";
    std::string EText = "Stage {stage} · {mode}";
    std::vector<std::string> JModes{"ノーマル", "ハード", "観賞"};
    std::vector<std::string> EModes{"Normal", "Hard", "View"};
    std::vector<GameObject*> hitMarks;
    GameObject* hitEffect = nullptr;
    GameObject* hardFrame = nullptr;

    static void declare(Declare<StageHud>& d);
    void validate(Validator& v) const;

    void start() override;
    void update();

    // The label's text for a stage index, mode and language.
    std::string LabelText(int stage, bool hard, bool view, bool japanese) const;

private:
    EffectEmitter* emitter = nullptr;
};

}  // namespace cf
