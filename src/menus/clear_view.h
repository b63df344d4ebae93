#pragma once
// The words of the stage's clear view, which say what the end really is: a view that has run its
// course is not a clear, and after a real clear of the last stage the next-stage button leads to
// the story's ending and says so. They change the translated words of the caption and the
// button before those texts start, so the stored language still chooses between them.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;

class ClearViewWords : public Behaviour {
public:
    GameObject* caption = nullptr;    // carries the caption's Translator
    GameObject* nextLabel = nullptr;  // carries the next-stage button label's Translator
    std::string viewEText;
    std::string viewJText;
    std::string endingEText;
    std::string endingJText;

    static void declare(Declare<ClearViewWords>& d);
    void validate(Validator& v) const;
    void onEnable() override;
};

}  // namespace cf
