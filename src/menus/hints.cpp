/*
 * Unlocked hints are kept as the bits of one stored number, hint k being bit k. The helpers read
 * and set those bits; the controller gets the selected stage's k from the HintNumbers component
 * and shows or lifts the cover to match. It does so at the start, on each change of stage, and
 * when a reward is given.
 */
#include "menus/hints.h"

#include <algorithm>

#include "menus/stored.h"
#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "stage/enemy.h"
#include "stage/hint_numbers.h"

namespace cf {

namespace hints {

// Digits come out lowest first and are then reversed: 6 gives "011", then "110". Zero needs its
// own case, as the loop would leave the text empty.
std::string binary(int stored) {
    if (stored <= 0) return "0";
    std::string digits;
    for (unsigned v = static_cast<unsigned>(stored); v; v >>= 1) digits += v & 1 ? '1' : '0';
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Bit k is the k-th digit from the right. For 5, "101", hints 0 and 2 are unlocked and 1 is not; a
// k beyond the digits counts as locked.
bool unlocked(int stored, int k) {
    const std::string digits = binary(stored);
    const int n = static_cast<int>(digits.size());
    return k >= 0 && k < n && digits[static_cast<size_t>(n - 1 - k)] == '1';
}

// Bit 31 is the sign of an int, so k stops at 30. Another k, such as the −1 for no hint, returns
// the number unchanged. Hint 1 added to 5 gives 7.
int withHint(int stored, int k) {
    if (k < 0 || k > 30) return stored;
    return std::max(stored, 0) | (1 << k);
}

}  // namespace hints

void hintController::declare(Declare<hintController>& d) {
    d.field("hintText", &hintController::hintText)
        .field("hintCover", &hintController::hintCover)
        .working("isGotten", &hintController::isGotten)
        .method("Reward", &hintController::Reward);
}

void hintController::validate(Validator& v) const {
    if (!hintText) v.error("hintText", "needs the object that carries the FormulaController");
    if (!hintCover) v.error("hintCover", "needs the cover over the hint");
}

void hintController::start() {
    if (!hintText) return;
    for (Behaviour* b : hintText->components()) {
        if (auto* numbers = dynamic_cast<const HintNumbers*>(b)) FC = numbers;
    }
    // The stage selected on entry shows its cover as stored from the first frame: a hint already
    // unlocked must not be covered again (and offered for another advert) until a new selection.
    if (FC) {
        const int k = FC->ReturnShisu(EnemyManager::enemyNumber);
        if (k != -1) ReadData(k);
    }
}

void hintController::update() {
    // The cover is touched only when the selection changes, so one lifted by Reward stays lifted
    // until then.
    if (!EnemyManager::EnumChanged || !FC) return;
    const int k = FC->ReturnShisu(EnemyManager::enemyNumber);
    if (k != -1) ReadData(k);
}

void hintController::ReadData(int ketaNum) {
    const int stored = stored::read(engine(), progress::kHint);
    isGotten = hints::unlocked(stored, ketaNum) ? "1" : "0";
    if (hintCover) hintCover->setActive(isGotten == "0");
}

// The cover goes first, so the player sees the hint even if no number can be stored for it. A hint
// already unlocked causes no write.
void hintController::Reward() {
    if (hintCover) hintCover->setActive(false);
    if (!FC) return;
    const int k = FC->ReturnShisu(EnemyManager::enemyNumber);
    const int stored = stored::read(engine(), progress::kHint);
    const int next = hints::withHint(stored, k);
    if (next != stored) stored::write(engine(), progress::kHint.key, next);
}

}  // namespace cf
