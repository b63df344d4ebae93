#pragma once
// The menus' reads and writes of the stored integers: a read names its default (also when the
// engine has no store), and every write is saved at once.

#include <string>

namespace cf {

class Engine;

namespace stored {

int read(const Engine& engine, const std::string& key, int fallback);
void write(const Engine& engine, const std::string& key, int value);
// "Lang" reads 1 for Japanese; anything else is English.
bool japanese(const Engine& engine);

}  // namespace stored
}  // namespace cf
