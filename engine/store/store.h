// The persistent key-value store of integers: read from memory, written to memory, persisted by flush.
//
// A flush writes a new file beside the old one, syncs it and renames it over the old one, so a crash at
// any moment leaves either the old or the new contents. Loading tolerates a missing, empty, truncated or
// garbled file: every well-formed entry is kept, the rest is logged and ignored.
#pragma once

#include <map>
#include <string>

namespace eng {

class Engine;

class Store {
public:
    // The engine's one store; its address stays valid as long as the engine.
    explicit Store(Engine& engine);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // An absent key reads 0.
    int integer(const char* key) const;
    int integer(const char* key, int fallback) const;
    void setInteger(const char* key, int value);
    // Answers false (and logs) when the file could not be written; the values stay in memory and the
    // next flush tries again.
    bool flush();

    // Points the store at a data folder and loads its file; called at boot.
    void open(const std::string& dataDir);
    const std::string& filePath() const { return path_; }
    const std::map<std::string, int>& values() const { return values_; }
    void clear();

private:
    Engine& engine_;
    std::map<std::string, int> values_;
    std::string dir_;
    std::string path_;
};

// The store's file name inside the data folder.
inline constexpr const char* kStoreFileName = "panipuri.store";

// The default data folder: $XDG_DATA_HOME/panipuri or ~/.local/share/panipuri.
std::string defaultDataDir();

}  // namespace eng
