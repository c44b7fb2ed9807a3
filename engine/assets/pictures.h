// Asset files by name: found in the asset folders (pictures, sounds, particle descriptions all are), and
// pictures interned by name with the size their file's header gives.
//
// Each picture name is looked up once and interned; a missing, unreadable or too large picture is logged
// once and has size 0.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/geometry.h"

namespace eng {

struct Picture {
    std::string name;
    std::string path;  // empty when the file was not found
    Size size;
    bool found = false;
};

class Pictures {
public:
    // Folders searched in order; the asset folder of the program.
    void setFolders(std::vector<std::string> folders);
    const std::vector<std::string>& folders() const { return folders_; }
    // Never null; the same object for the same name for the whole run (new folders or a cleared cache
    // look the file up again in the same object, so a sprite's picture stays valid).
    const Picture* get(const std::string& name);
    // The full path of an asset file of any kind, or empty when it is in none of the folders.
    std::string findFile(const std::string& name) const;
    // Looks every known picture up again (their files may have changed); no picture goes away.
    void clear();

private:
    void resolve(Picture& picture, bool log) const;
    std::vector<std::string> folders_;
    std::unordered_map<std::string, std::unique_ptr<Picture>> pictures_;
};

}  // namespace eng
