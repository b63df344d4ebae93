#pragma once
// The mode's full-screen look: the camera's image filter follows hard mode (unless the player
// asked for reduced effects) from the next frame drawn.

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;
class ImageFilter;

// On the camera, beside its ImageFilter.
class ImageEffect : public Behaviour {
public:
    std::vector<std::string> material{"hard", "normal"};  // [0] hard mode, [1] normal mode

    static void declare(Declare<ImageEffect>& d);
    void validate(Validator& v) const;
    void awake() override;
    void lateUpdate();

private:
    ImageFilter* filter_ = nullptr;
};

}  // namespace cf
