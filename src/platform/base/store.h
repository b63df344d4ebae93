#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/files.h"

namespace cf {

// The integer key–value store: the player's saved progress and settings, in dir/"store.txt".
class Store {
public:
    // Far beyond any player's keys; a bigger file is not one of ours.
    static constexpr std::size_t kMaxStoreBytes = kMiB;

    // Reads dir/"store.txt" if present. A missing dir is created (at save). Never throws on a bad
    // file: a damaged one is moved aside with a logged warning and the keys that could be read are
    // saved again at once. A file that may not be read is left alone and never saved over.
    // Temporary files of saves that were cut short are removed.
    explicit Store(std::filesystem::path dir);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    int getInt(const std::string& key, int defaultValue) const;
    void setInt(const std::string& key, int value);
    bool hasKey(const std::string& key) const;
    void deleteAll();

    // Writes atomically: temporary file in the same folder, flush, fsync, rename over the old file.
    // Returns false (and logs an error) when the folder cannot be written; the values stay in
    // memory.
    bool save();
    // The same write on the process's file writer (FileWriter::shared()), for saves made during
    // play: the frame does not wait for the disk. A failure is logged when it happens. Every
    // such save has reached the file before a Store is read, a save() writes, or the store is
    // destroyed.
    void saveInBackground();

    const std::map<std::string, int>& all() const;  // sorted by key, for the dump
    const std::filesystem::path& path() const;

private:
    void load();
    // What save() writes, or nothing (logged) when it must not write.
    std::optional<std::string> contentToSave();
    // Renames the damaged original to store.txt.damaged-YYYYMMDD-HHMMSS[-N]; empty on failure.
    std::filesystem::path moveDamagedAside(std::string& failure);

    std::filesystem::path dir_;
    std::filesystem::path path_;
    std::map<std::string, int> values_;
    // A damaged file we could not move aside: never overwrite it, it may hold progress.
    bool damagedInPlace_ = false;
    // The file exists but we may not read it: it may be whole, so it is never replaced.
    bool forbidden_ = false;
    // The file is a symbolic link: read, never saved over.
    bool linked_ = false;
    bool savedInBackground_ = false;  // a write may be on the file writer still
};

}  // namespace cf
