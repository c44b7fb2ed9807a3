#include "engine/backend/web/web_store_keeping.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "engine/base/log.h"

namespace eng {
namespace {

constexpr size_t kMaxKeptBytes = 1 << 20;

// The kept text, malloc'd (the caller frees it), or null when there is none or storage is off.
// clang-format off
EM_JS(char*, panipuri_kept_read, (const char* key), {
    let text = null;
    try {
        text = window.localStorage.getItem(UTF8ToString(key));
    } catch (e) {
        console.warn('store: the browser keeps no storage for this page: ' + e);
    }
    if (text === null) return 0;
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

// Answers 1 when the browser took the text.
// clang-format off
EM_JS(int, panipuri_kept_write, (const char* key, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

void makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
}

}  // namespace

bool restoreKeptStore(const std::string& path) {
    char* kept = panipuri_kept_read(kKeptStoreKey);
    if (!kept) return false;
    const std::string text(kept);
    std::free(kept);
    makeFolders(path);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

bool keepStoreFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        logAt(kLogWarn, "store", "cannot keep %s: it cannot be read", path.c_str());
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= kMaxKeptBytes)
        text.append(buffer, n);
    std::fclose(f);
    // The store writes printable text; a NUL would cut the kept copy short, so such a file is not kept.
    if (text.size() > kMaxKeptBytes || text.find('\0') != std::string::npos) {
        logAt(kLogWarn, "store", "%s is not a store file the browser can keep", path.c_str());
        return false;
    }
    if (!panipuri_kept_write(kKeptStoreKey, text.c_str())) {
        logAt(kLogWarn, "store",
              "the browser did not keep the store (storage off or full); the values stay in memory");
        return false;
    }
    return true;
}

void LocalStorageKeeping::beforeOpen(const std::string& path) {
    if (restored_) return;
    restored_ = true;
    restoreKeptStore(path);
}

void LocalStorageKeeping::afterFlush(const std::string& path) {
    if (keep_) keepStoreFile(path);
}

}  // namespace eng
