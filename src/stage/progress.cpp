#include "menus/store_keys.h"

#include "platform/base/store.h"

namespace cf::storekeys {

int clearedStage(const Store& store) { return store.getInt(kClearedStage, kClearedStageDefault); }

bool raiseClearedStage(Store& store, int code) {
    if (clearedStage(store) >= code) return false;
    store.setInt(kClearedStage, code);
    store.save();
    return true;
}

}  // namespace cf::storekeys
