#pragma once
// The local advert stand-in's changing words in the player's language: on the panel's root
// beside its AdPanel, it puts the Japanese ones in place as the panel is made. The panel's fixed
// texts carry Translators like any menu text.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;

class AdvertWords : public Behaviour {
public:
    // "{}" stands for the whole seconds left.
    std::string JRewardCountdown = "あと {} 秒で報酬";
    std::string JEndCountdown = "あと {} 秒で終了";
    std::string JRewardGranted = "報酬を受け取りました";
    std::string JWatched = "ご覧いただきありがとうございます";
    std::string JThanks = "ありがとう！";

    static void declare(Declare<AdvertWords>& d);
    void validate(Validator& v) const;
    void awake() override;
};

}  // namespace cf
