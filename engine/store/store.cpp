#include "engine/store/store.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/engine.h"
#include "engine/platform/event_record.h"
#include "engine/platform/log.h"
#include "engine/scene/director.h"

namespace eng {
namespace {

constexpr const char* kTag = "store";
// The first line of every store file; a later format gets a new number.
constexpr std::string_view kHeader = "panipuri-store 1";
// A store holds a handful of keys; anything beyond this is not ours to read.
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxKeyLength = 256;
// Ignored lines are described one by one up to this many, then only counted.
constexpr int kMaxReportedLines = 5;

bool validKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyLength) return false;
    for (char c : key) {
        if (c < 0x20 || c > 0x7e || c == '=') return false;
    }
    return true;
}

// A decimal int: an optional '-' and digits, nothing else.
bool parseValue(std::string_view text, int& out) {
    if (text.empty()) return false;
    size_t digits = text[0] == '-' ? 1 : 0;
    if (digits == text.size()) return false;
    for (size_t i = digits; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// mkdir -p; answers false with errno set when some part could not be made.
bool makeDirectories(const std::string& dir) {
    if (dir.empty()) return true;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        partial = dir.substr(0, pos);
        if (partial.empty() || partial == "/") continue;
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool syncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the rename itself has happened.
    if (rc != 0 && (err == EINVAL || err == ENOTSUP)) rc = 0;
    errno = err;
    return rc == 0;
}

void recordFlush(Engine& engine, bool ok) {
    RecordedEvent e;
    e.t = engine.director().runTime();
    e.kind = EventKind::Flush;
    e.flag = ok;
    engine.record().add(std::move(e));
}

// Reads at most limit bytes; truncated is set when the file holds more.
bool readCapped(const std::string& path, std::string& out, bool& truncated, bool& missing) {
    out.clear();
    truncated = false;
    missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return false;
    }
    out.resize(kMaxFileBytes + 1);
    size_t got = 0;
    bool ok = true;
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got > kMaxFileBytes) {
        truncated = true;
        got = kMaxFileBytes;
    }
    out.resize(got);
    return ok;
}

}  // namespace

Store::Store(Engine& engine) : engine_(engine) {}

int Store::integer(const char* key) const {
    return integer(key, 0);
}

int Store::integer(const char* key, int fallback) const {
    if (key == nullptr) return fallback;
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Store::setInteger(const char* key, int value) {
    // A key that the file cannot hold would break every later load.
    if (key == nullptr || !validKey(key)) {
        logAt(kLogWarn, kTag, "refused to store a value under the key \"%s\"", key ? key : "(null)");
        return;
    }
    values_[key] = value;
    RecordedEvent e;
    e.t = engine_.director().runTime();
    e.kind = EventKind::Store;
    e.text = key;
    e.value = value;
    engine_.record().add(std::move(e));
}

bool Store::flush() {
    if (path_.empty()) {
        logAt(kLogWarn, kTag, "flush before the store was opened");
        recordFlush(engine_, false);
        return false;
    }
    std::string data(kHeader);
    data += '\n';
    for (const auto& [key, value] : values_) {
        data += key;
        data += '=';
        data += std::to_string(value);
        data += '\n';
    }

    const std::string tmp = path_ + ".tmp";
    bool ok = false;
    const char* step = "create the folder";
    const std::string* what = &dir_;
    if (makeDirectories(dir_)) {
        step = "create";
        what = &tmp;
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            bool written = writeAll(fd, data);
            step = "write";
            if (written) {
                written = ::fsync(fd) == 0;
                step = "sync";
            }
            int err = errno;
            if (::close(fd) != 0 && written) {
                written = false;
                step = "close";
                err = errno;
            }
            if (written) {
                written = ::rename(tmp.c_str(), path_.c_str()) == 0;
                step = "replace";
                what = &path_;
                err = errno;
            }
            if (!written) ::unlink(tmp.c_str());
            errno = err;
            if (written) {
                ok = syncDirectory(dir_);
                step = "sync the folder";
                what = &dir_;
            }
        }
    }
    if (!ok) {
        logAt(kLogWarn, kTag, "flush failed: could not %s %s: %s; the values stay in memory", step,
              what->c_str(), std::strerror(errno));
    }
    recordFlush(engine_, ok);
    return ok;
}

void Store::open(const std::string& dataDir) {
    dir_ = dataDir.empty() ? defaultDataDir() : dataDir;
    while (dir_.size() > 1 && dir_.back() == '/')
        dir_.pop_back();
    path_ = dir_ + "/" + kStoreFileName;
    values_.clear();

    if (!makeDirectories(dir_)) {
        logAt(kLogWarn, kTag, "could not create %s: %s", dir_.c_str(), std::strerror(errno));
    }

    std::string data;
    bool truncated = false, missing = false;
    if (!readCapped(path_, data, truncated, missing)) {
        if (!missing) logAt(kLogWarn, kTag, "could not read %s: %s", path_.c_str(), std::strerror(errno));
        if (data.empty()) return;
    }
    if (truncated) {
        logAt(kLogWarn, kTag, "%s is larger than %zu bytes; the rest is ignored", path_.c_str(),
              kMaxFileBytes);
    }

    std::string_view rest(data);
    int lineNo = 0;
    int ignored = 0;
    bool sawHeader = false;
    auto ignore = [&](const char* why) {
        if (++ignored <= kMaxReportedLines) {
            logAt(kLogWarn, kTag, "%s line %d ignored: %s", path_.c_str(), lineNo, why);
        }
    };
    while (!rest.empty()) {
        ++lineNo;
        size_t nl = rest.find('\n');
        if (nl == std::string_view::npos) {
            // A line without its end was cut short; its value may be cut too.
            ignore("incomplete last line");
            break;
        }
        std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(nl + 1);
        if (lineNo == 1 && line == kHeader) {
            sawHeader = true;
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            ignore("not key=value");
            continue;
        }
        std::string_view key = line.substr(0, eq);
        if (!validKey(key)) {
            ignore("bad key");
            continue;
        }
        int value = 0;
        if (!parseValue(line.substr(eq + 1), value)) {
            ignore("bad or out-of-range value");
            continue;
        }
        values_[std::string(key)] = value;  // a repeated key: the last one wins
    }
    if (!sawHeader) logAt(kLogWarn, kTag, "%s has no store header", path_.c_str());
    if (ignored > kMaxReportedLines) {
        logAt(kLogWarn, kTag, "%s: %d lines ignored in all", path_.c_str(), ignored);
    }
}

void Store::clear() {
    values_.clear();
}

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/panipuri";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/panipuri";
    return "panipuri-data";
}

}  // namespace eng
