#pragma once
// The hint of the selected stage on the stage select: hidden under a cover until a rewarded
// advert unlocks it. Unlocks are stored for good in "Hint", one bit per hint, numbered by the
// stage's position in the formula display's list; they only ever go from 0 to 1.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;
class HintNumbers;

namespace hints {

// "Hint" in base 2, most significant digit first, "0" for zero; a damaged (negative) value reads
// as no hint unlocked.
std::string binary(int stored);
// Whether hint k is unlocked: false for a bit beyond the highest set one, and for k < 0.
bool unlocked(int stored, int k);
// The stored value with hint k unlocked; unchanged for k outside 0 to 30.
int withHint(int stored, int k);

}  // namespace hints

class hintController : public Behaviour {
public:
    GameObject* hintText = nullptr;
    GameObject* hintCover = nullptr;

    static void declare(Declare<hintController>& d);
    void validate(Validator& v) const;
    void start() override;
    void update();

    void Reward();

private:
    void ReadData(int ketaNum);

    const HintNumbers* FC = nullptr;
    std::string isGotten = "0";
};

}  // namespace cf
