#pragma once
// Everything the game remembers between launches: the stored keys, their defaults on read, and
// the rules of the progress code. Every write is followed by a save at once.

#include <string>

namespace cf {

class Store;

namespace storekeys {

inline const std::string kClearedStage = "ClearedStage";
inline const std::string kHint = "Hint";
inline const std::string kLang = "Lang";
inline const std::string kPrologue = "prologue";
inline const std::string kVolume = "Volume";

inline constexpr int kClearedStageDefault = -1;  // nothing cleared
inline constexpr int kHintDefault = 0;
inline constexpr int kLangDefault = 0;       // English; 1 is Japanese
inline constexpr int kLangFirstLaunch = -1;  // the title screen's first-launch test
inline constexpr int kPrologueDefault = 0;
inline constexpr int kVolumeDefault = 1;

inline constexpr int kStages = 25;

// Normal stages are 0 to 24, hard stages 25 to 49.
constexpr int stageCode(int stage, bool hard) { return hard ? stage + kStages : stage; }
// s is the stored "ClearedStage".
constexpr bool isCleared(int code, int s) { return s >= code; }
constexpr bool isPlayable(int code, int s) { return code <= s + 1; }

int clearedStage(const Store& store);
// Stores the code when it is higher than the stored one, and saves; true when it wrote.
bool raiseClearedStage(Store& store, int code);

}  // namespace storekeys
}  // namespace cf
