// The persistent key-value store of integers: read from memory, written to memory, persisted by flush.
//
// A flush writes a new file beside the old one (a fresh name each time), syncs it and renames it over the
// old one, so a crash at any moment leaves either the old or the new contents (in a data folder that goes
// with the run, the file is replaced the same way without waiting for the disk); a symlinked store is written
// through to its target. Loading tolerates a missing, empty, truncated or garbled file: every well-formed
// entry is kept (a whole last line without its line end too), the rest is logged and ignored, and the first
// flush keeps the garbled file beside the new one as panipuri.store.bad (or, where that name is not a
// file, the first free panipuri.store.bad.N). Opening removes the temporaries a game stopped in the middle
// of a flush left, while no game saves to the folder.
//
// Two games on one data folder: the first to flush takes the folder's lock (panipuri.store.lock) and
// keeps it; another one plays on without saving, so neither undoes the other's progress. A store that is
// there but cannot be read (no permission, a loop of links, a read error), one whose first line names
// another format (a newer one, however it is spelt), or a store path that is not a regular file (a FIFO, a
// folder), is left as it is and the run does not save either. Each of these is said once in the log.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "engine/store/store_keeping.h"

namespace eng {

class Engine;

class Store {
public:
    // The engine's one store; its address stays valid as long as the engine. `keeping` is told before the
    // file is read and after each flush that wrote it (null: the file alone keeps the store).
    explicit Store(Engine& engine, std::unique_ptr<StoreKeeping> keeping = nullptr);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // An absent key reads 0.
    int integer(const char* key) const;
    int integer(const char* key, int fallback) const;
    void setInteger(const char* key, int value);
    // Answers false (and logs) when the file could not be written; the values stay in memory and the
    // next flush tries again. A store that does not save answers false at once.
    bool flush();
    // Whether flushes may write the file; when not, notSavingWhy() says why.
    bool saving() const { return notSaving_.empty(); }
    const std::string& notSavingWhy() const { return notSaving_; }
    // Whether a flush waits for the disk to hold what it wrote: not in a data folder that goes with the run.
    bool syncing() const;

    // Points the store at a data folder and loads its file; called at boot.
    void open(const std::string& dataDir);
    const std::string& filePath() const { return path_; }
    const std::map<std::string, int>& values() const { return values_; }
    void clear();
    // For tests: the next open's read fails with `err` (EIO, say) after `afterBytes` bytes, or at the end
    // of the file if that comes first.
    void failNextRead(int err, size_t afterBytes = 0) {
        failReadWith_ = err;
        failReadAfter_ = afterBytes;
    }

private:
    // What the file was when it was read: a flush that takes the lock refuses to replace a file that
    // another game wrote in the meantime.
    struct FileIdentity {
        bool exists = false;
        unsigned long long device = 0, inode = 0, size = 0;
        long long mtimeSec = 0, mtimeNsec = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    static FileIdentity identityOf(const char* path);
    bool takeLock();
    void releaseLock();
    void stopSaving(std::string why);
    bool keepBadCopy(const std::string& target);
    void removeWhatStoppedGamesLeft();

    Engine& engine_;
    std::unique_ptr<StoreKeeping> keeping_;
    std::map<std::string, int> values_;
    std::string dir_;
    std::string path_;
    int lockFd_ = -1;
    FileIdentity loaded_;
    std::string notSaving_;
    // The file read held lines that were ignored: it is kept beside the first file written.
    bool keepBad_ = false;
    std::string badBytes_;
    int failReadWith_ = 0;
    size_t failReadAfter_ = 0;
};

// The store's file name inside the data folder.
inline constexpr const char* kStoreFileName = "panipuri.store";
// Beside it: the lock of the game that writes the folder, and the copy of a garbled store.
inline constexpr const char* kStoreLockFileName = "panipuri.store.lock";
inline constexpr const char* kStoreBadFileName = "panipuri.store.bad";

// The default data folder: $XDG_DATA_HOME/panipuri or ~/.local/share/panipuri.
std::string defaultDataDir();

}  // namespace eng
