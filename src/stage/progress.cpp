#include "stage/progress.h"

#include "platform/base/store.h"

namespace cf::progress {

int read(const Store* store, const StoredInt& entry) {
    return store ? store->getInt(entry.key, entry.fallback) : entry.fallback;
}

bool raiseClearedStage(Store& store, int code) {
    if (read(&store, kClearedStage) >= code) return false;
    store.setInt(kClearedStage.key, code);
    store.saveInBackground();
    return true;
}

}  // namespace cf::progress
