#include "menus/stored.h"

#include "menus/store_keys.h"
#include "platform/base/store.h"
#include "platform/core/engine.h"

namespace cf::stored {

int read(const Engine& engine, const std::string& key, int fallback) {
    const Store* store = engine.store();
    return store ? store->getInt(key, fallback) : fallback;
}

void write(const Engine& engine, const std::string& key, int value) {
    if (Store* store = engine.store()) {
        store->setInt(key, value);
        store->save();
    }
}

bool japanese(const Engine& engine) {
    return read(engine, storekeys::kLang, storekeys::kLangDefault) == 1;
}

}  // namespace cf::stored
