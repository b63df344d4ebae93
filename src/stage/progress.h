#pragma once
// Everything the game remembers between launches: the stored keys with their defaults on read,
// and the rules of the progress code. Every write is followed by a save at once.

#include <optional>
#include <string>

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
inline constexpr StoredInt kVolume{"Volume", 1};  // 0 mutes music and effects alike
// Percent of full volume, 0 to 100; anything else reads as the default.
inline constexpr StoredInt kMusicVolume{"MusicVolume", 72};
inline constexpr StoredInt kEffectsVolume{"EffectsVolume", 100};
// 1: no screen shake and no flashing (the settings' "reduced effects"); 0 or missing: full effects.
inline constexpr StoredInt kReducedEffects{"ReducedEffects", 0};

inline constexpr int kLangFirstLaunch = -1;  // the title screen's first-launch test

// The stored value, or the fallback without a store (headless runs with no data folder).
int read(const Store* store, const StoredInt& entry);
// A stored percentage: the fallback for anything outside 0 to 100, so a damaged value never
// makes the game silent or deafening.
int readPercent(const Store* store, const StoredInt& entry);

// The language: "Lang" 1 is Japanese and 0 English; missing or any other value, the system's
// language, so that every text agrees from the first frame, before the title has stored it.
bool japanese(const Store* store);
// The first-launch rule: a missing or unknown "Lang" is set from the system language (saved).
void decideLanguage(Store& store);
// Stores a language chosen by the player (0 English, 1 Japanese) and saves.
void chooseLanguage(Store& store, int lang);
// Counts every change of the language made through the two calls above (and deletions), so that
// the texts on screen know to follow without reading the store each frame.
unsigned languageChanges();
void noteLanguageChanged();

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

// The best result of a stage in a mode: cleared (with the fewest hits) beats any loss, and a
// longer loss beats a shorter one. Stored under "Record<code>" as one integer: 1000 + tenths of
// a second survived for a loss, 2000 + hits taken for a clear; any other value is damaged and
// reads as no record.
struct Record {
    bool cleared = false;
    int hits = 0;    // in a clear
    int tenths = 0;  // survived, in a loss (0 to 300)
    bool operator==(const Record&) const = default;
};
inline constexpr int kRecordHits = 4;  // the most hits a clear can take (the fifth ends it)
inline constexpr int kRecordTenths = 300;
std::string recordKey(int code);
int encodeRecord(const Record& r);
std::optional<Record> decodeRecord(int value);
bool isBetter(const Record& a, const Record& b);  // a beats b
std::optional<Record> readRecord(const Store* store, int code);
// Stores the result when it beats the stored record (a damaged one counts as none) and saves;
// true when it wrote. A code outside the stages is ignored.
bool offerRecord(Store& store, int code, Record result);

}  // namespace progress
}  // namespace cf
