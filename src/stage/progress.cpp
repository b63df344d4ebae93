/*
 * Reads and writes the integers the game keeps between launches, each under its own key. The
 * reading functions take a pointer and answer with a default when there is no store, while the
 * writing ones take a reference, so their caller has to check first. Each write is followed by a
 * background save. A stage record travels as a single integer: offerRecord clamps and encodes a
 * result, readRecord decodes it, and isBetter decides whether the new one replaces the old.
 */
#include "stage/progress.h"

#include <algorithm>
#include <atomic>

#include "platform/base/device.h"
#include "platform/base/store.h"

namespace cf::progress {

int read(const Store* store, const StoredInt& entry) {
    return store ? store->getInt(entry.key, entry.fallback) : entry.fallback;
}

int readPercent(const Store* store, const StoredInt& entry) {
    const int v = read(store, entry);
    // A stored 0 is a valid volume and is kept; 101 or -1 gives the entry's fallback.
    return v >= 0 && v <= 100 ? v : entry.fallback;
}

namespace {
std::atomic<unsigned> g_languageChanges{0};
}  // namespace

bool japanese(const Store* store) {
    // Read with -1 instead of kLang's own fallback of 0, or a missing key would pass for English
    // and the system language would never be asked.
    const int lang = read(store, {kLang.key, kLangFirstLaunch});
    if (lang == 1 || lang == 0) return lang == 1;
    return systemLanguage() == "ja";
}

void decideLanguage(Store& store) {
    const int lang = store.getInt(kLang.key, kLangFirstLaunch);
    if (lang == 0 || lang == 1) return;
    store.setInt(kLang.key, systemLanguage() == "ja" ? 1 : 0);
    store.saveInBackground();
    noteLanguageChanged();
}

void chooseLanguage(Store& store, int lang) {
    store.setInt(kLang.key, lang);
    store.saveInBackground();
    noteLanguageChanged();
}

unsigned languageChanges() { return g_languageChanges.load(std::memory_order_relaxed); }
// Relaxed order is enough: the counter publishes no other data, and a reader only compares it with
// the value it saw last.
void noteLanguageChanged() { g_languageChanges.fetch_add(1, std::memory_order_relaxed); }

bool raiseClearedStage(Store& store, int code) {
    // An equal code returns here too, so clearing the same stage again writes nothing. With
    // nothing stored the read gives -1, and code 0 still counts as higher.
    if (read(&store, kClearedStage) >= code) return false;
    store.setInt(kClearedStage.key, code);
    store.saveInBackground();
    return true;
}

std::string recordKey(int code) { return "Record" + std::to_string(code); }

// A clear with 3 hits becomes 2003, a loss after 12.5 seconds 1125. The two ranges stay apart only
// while the fields are within their limits, which offerRecord sees to.
int encodeRecord(const Record& r) { return r.cleared ? 2000 + r.hits : 1000 + r.tenths; }

std::optional<Record> decodeRecord(int value) {
    if (value >= 2000 && value <= 2000 + kRecordHits) return Record{true, value - 2000, 0};
    if (value >= 1000 && value <= 1000 + kRecordTenths) return Record{false, 0, value - 1000};
    return std::nullopt;
}

bool isBetter(const Record& a, const Record& b) {
    if (a.cleared != b.cleared) return a.cleared;
    return a.cleared ? a.hits < b.hits : a.tenths > b.tenths;
}

std::optional<Record> readRecord(const Store* store, int code) {
    // With 25 stages the valid codes are 0 to 49, hard mode starting at 25.
    if (!store || code < 0 || code >= 2 * kStages) return std::nullopt;
    const std::string key = recordKey(code);
    if (!store->hasKey(key)) return std::nullopt;
    return decodeRecord(store->getInt(key, 0));
}

bool offerRecord(Store& store, int code, Record result) {
    if (code < 0 || code >= 2 * kStages) return false;
    result.hits = std::clamp(result.hits, 0, kRecordHits);
    result.tenths = std::clamp(result.tenths, 0, kRecordTenths);
    if (result.cleared) result.tenths = 0;
    else result.hits = 0;
    const std::optional<Record> old = readRecord(&store, code);
    // A tie keeps the old record and costs no save.
    if (old && !isBetter(result, *old)) return false;
    store.setInt(recordKey(code), encodeRecord(result));
    store.saveInBackground();
    return true;
}

}  // namespace cf::progress
