/*
 * Reaches the game's stored integers through the engine's store and does without it when the
 * engine has none: a read by key then gives its fallback, and a write or a language choice is
 * dropped.
 */
#include "menus/stored.h"

#include "platform/base/store.h"
#include "platform/core/engine.h"

namespace cf::stored {

int read(const Engine& engine, const progress::StoredInt& entry) {
    return progress::read(engine.store(), entry);
}

int read(const Engine& engine, const std::string& key, int fallback) {
    const Store* store = engine.store();
    return store ? store->getInt(key, fallback) : fallback;
}

void write(const Engine& engine, const std::string& key, int value) {
    if (Store* store = engine.store()) {
        store->setInt(key, value);
        store->saveInBackground();
    }
}

bool japanese(const Engine& engine) { return progress::japanese(engine.store()); }

void chooseLanguage(const Engine& engine, int lang) {
    if (Store* store = engine.store()) progress::chooseLanguage(*store, lang);
}

// Reads both values afresh on each call, so progress written a moment earlier already counts.
bool endingDue(const Engine& engine) {
    return progress::endingDue(read(engine, progress::kPrologue),
                               read(engine, progress::kClearedStage));
}

}  // namespace cf::stored
