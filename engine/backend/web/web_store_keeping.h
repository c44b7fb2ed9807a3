// Keeping the store across page loads: the page's file system is gone when the page goes, so after every
// flush that wrote the store's file, the file's bytes are put in the browser's localStorage in one
// setItem (which replaces the kept copy whole or not at all), and before the store first opens they are put
// back into the file. The store itself reads them with its own tolerant rules.
#pragma once

#include <string>

#include "engine/store/store_keeping.h"

namespace eng {

// The store's keeping in the page. A page that reads the kept progress but must not replace it (another
// tab holds the store) is made with `keep` false.
class LocalStorageKeeping final : public StoreKeeping {
public:
    explicit LocalStorageKeeping(bool keep) : keep_(keep) {}
    // Puts the kept copy back once, before the first open: a later open reads what the flushes wrote.
    void beforeOpen(const std::string& path) override;
    void afterFlush(const std::string& path) override;

private:
    bool keep_;
    bool restored_ = false;
};

// The localStorage key of the kept store.
inline constexpr const char* kKeptStoreKey = "panipuri.store";

// Writes the kept copy, if there is one, to `path` (its folder is made). Answers whether it did.
bool restoreKeptStore(const std::string& path);
// Keeps the bytes of the file at `path`. Answers false, and logs, when the browser refused them (storage
// off or full): the values stay in memory and in the page's file system, and the next flush tries again.
bool keepStoreFile(const std::string& path);

}  // namespace eng
