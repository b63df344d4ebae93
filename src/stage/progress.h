#pragma once
// Everything the game remembers between launches: the stored keys with their defaults on read,
// and the rules of the progress code. Every write is followed by a save at once.

namespace cf {

class Store;

namespace progress {

// A stored integer: its key in the store and the value read while it is missing.
struct StoredInt {
    const char* key;
    int fallback;
};

inline constexpr StoredInt kClearedStage{"ClearedStage", -1};  // nothing cleared
inline constexpr StoredInt kHint{"Hint", 0};
inline constexpr StoredInt kLang{"Lang", 0};  // English; 1 is Japanese
inline constexpr StoredInt kPrologue{"prologue", 0};
inline constexpr StoredInt kVolume{"Volume", 1};
// 1: no screen shake and no flashing (the settings' "reduced effects"); 0 or missing: full effects.
inline constexpr StoredInt kReducedEffects{"ReducedEffects", 0};

inline constexpr int kLangFirstLaunch = -1;  // the title screen's first-launch test

// The stored value, or the fallback without a store (headless runs with no data folder).
int read(const Store* store, const StoredInt& entry);

// The number of stages, held here only: the scene generators (tools/) read it from this line.
inline constexpr int kStages = 25;

// Normal stages are 0 to kStages - 1; a hard stage's code is the stage + kStages. Players' stores
// hold these codes, so a change of kStages needs the stored "ClearedStage" read anew.
constexpr int stageCode(int stage, bool hard) { return hard ? stage + kStages : stage; }
// s is the stored "ClearedStage".
constexpr bool isCleared(int code, int s) { return s >= code; }
constexpr bool isPlayable(int code, int s) { return code <= s + 1; }

// The story's progress after its second part: the ending is next. It is earned by a clear of the
// last stage in play (never in view mode) and due until it has been seen (the progress moves on).
inline constexpr int kStoryBeforeEnding = 3;
constexpr bool endingDue(int prologue, int clearedStage) {
    return prologue == kStoryBeforeEnding && isCleared(stageCode(kStages - 1, false), clearedStage);
}

// Stores the code when it is higher than the stored one, and saves; true when it wrote.
bool raiseClearedStage(Store& store, int code);

}  // namespace progress
}  // namespace cf
