// What keeps the store beyond its file: on the desktop the file on disk is all there is; in the page the
// file system goes with the page, so the file's bytes are kept in the browser's storage
// (engine/backend/web/). Chosen when the engine is made (engine/platform_drivers.h).
#pragma once

#include <string>

namespace eng {

class StoreKeeping {
public:
    virtual ~StoreKeeping() = default;
    // Before the store reads its file at `path` (the folder may not be there yet).
    virtual void beforeOpen(const std::string& path) = 0;
    // After a flush wrote the file at `path`.
    virtual void afterFlush(const std::string& path) = 0;
};

// The desktop's: the file on disk keeps the store, and nothing else is done.
class FileStoreKeeping final : public StoreKeeping {
public:
    void beforeOpen(const std::string&) override {}
    void afterFlush(const std::string&) override {}
};

}  // namespace eng
