/*
 * Turns asset names into interned Picture records: the first request for a name searches the
 * folders, reads the size from the file's header and keeps the record, whether or not that worked.
 * Later requests come straight from the map. New folders or a clear run the same lookup again on
 * the kept records, so pointers handed out earlier stay good while the fields behind them change.
 */
#include "engine/assets/pictures.h"

#include <sys/stat.h>

#include "engine/assets/picture_header.h"
#include "engine/base/log.h"

namespace eng {

void Pictures::setFolders(std::vector<std::string> folders) {
    folders_ = std::move(folders);
    // Must follow the assignment, since the lookups it repeats read folders_.
    clear();
}

// The first folder holding a regular file of that name wins; a name with ".." anywhere, even
// "a..b.png", gets an empty path.
std::string Pictures::findFile(const std::string& name) const {
    // Asset names are plain names inside the asset folders.
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) return {};
    for (const std::string& folder : folders_) {
        std::string path = folder + "/" + name;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    }
    return {};
}

const Picture* Pictures::get(const std::string& name) {
    auto it = pictures_.find(name);
    // Failed lookups are kept too, so a file that turns up later is noticed only after clear() or
    // setFolders().
    if (it != pictures_.end()) return it->second.get();
    auto picture = std::make_unique<Picture>();
    picture->name = name;
    resolve(*picture, true);
    // Taken before the move below empties `picture`; the record itself stays put when the map
    // rehashes.
    const Picture* p = picture.get();
    pictures_.emplace(name, std::move(picture));
    return p;
}

void Pictures::resolve(Picture& picture, bool log) const {
    picture.path = findFile(picture.name);
    // A repeated lookup must not keep the previous file's results.
    picture.size = Size();
    picture.found = false;
    struct stat st;
    if (picture.path.empty()) {
        if (log) logAt(kLogWarn, "assets", "missing picture \"%s\"", picture.name.c_str());
    } else if (::stat(picture.path.c_str(), &st) == 0 && st.st_size > kMostPictureFileBytes) {
        if (log)
            logAt(kLogWarn, "assets", "picture \"%s\" is too large a file: %lld bytes (at most %lld)",
                  picture.name.c_str(), static_cast<long long>(st.st_size), kMostPictureFileBytes);
    } else if (readPictureSize(picture.path, picture.size)) {
        if (pictureSizeAllowed(picture.size.width, picture.size.height)) {
            picture.found = true;
        } else {
            if (log)
                logAt(kLogWarn, "assets", "picture \"%s\" is too large: %.0f x %.0f (at most %d x %d)",
                      picture.name.c_str(), picture.size.width, picture.size.height, kMaxPictureSide,
                      kMaxPictureSide);
            // The header read has filled in the refused size; path stays set, so `found` tells
            // this case from a usable picture.
            picture.size = Size();
        }
    } else {
        if (log) logAt(kLogWarn, "assets", "unreadable picture \"%s\"", picture.name.c_str());
        picture.size = Size();
    }
}

// Sprites hold their pictures by address: a picture is never destroyed while the engine lives, only looked
// up again in place (the renderer sees its new path and decodes it afresh).
void Pictures::clear() {
    for (auto& [name, picture] : pictures_)
        resolve(*picture, false);
}

}  // namespace eng
