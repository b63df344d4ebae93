#pragma once
// The menus' reads and writes of stored integers: the game's keys with their defaults
// (stage/progress.h), and the overlays' own keys; every write is saved at once.

#include <string>

#include "stage/progress.h"

namespace cf {

class Engine;

namespace stored {

int read(const Engine& engine, const progress::StoredInt& entry);
int read(const Engine& engine, const std::string& key, int fallback);
void write(const Engine& engine, const std::string& key, int value);
// "Lang" 1 Japanese, 0 English, anything else the system's language.
bool japanese(const Engine& engine);
// The story's ending is earned and not yet seen (progress::endingDue on the stored values).
bool endingDue(const Engine& engine);
// The player's choice of language (0 English, 1 Japanese), stored and saved; texts follow.
void chooseLanguage(const Engine& engine, int lang);

}  // namespace stored
}  // namespace cf
