#include "engine/store/store.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/event_record.h"
#include "engine/base/log.h"
#include "engine/engine.h"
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
// How long a flush waits for the folder's lock before it takes another game to be saving there.
constexpr int kLockTries = 20;
constexpr useconds_t kLockRetryMicroseconds = 5000;
// A garbled store is kept as panipuri.store.bad, or where that name is taken by something that is not a
// file, as the first free one of panipuri.store.bad.1 to .bad.99.
constexpr int kMostBadCopies = 99;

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

struct ReadResult {
    bool missing = false;
    bool notRegular = false;  // a FIFO, a folder, a device: not read at all
    bool truncated = false;   // the file holds more than the cap
    bool failed = false;      // err tells why
    int err = 0;
};

// Reads at most the cap of a regular file. A FIFO is opened without waiting for a writer and refused.
// `failWith` (when not 0) makes the read fail as a disk would, after `failAfter` bytes or at the end of the
// file if that comes first.
ReadResult readCapped(const std::string& path, std::string& out, int failWith, size_t failAfter) {
    ReadResult r;
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A folder on the way that is a file is as good as missing: nothing is there to lose.
        r.missing = errno == ENOENT || errno == ENOTDIR;
        r.failed = !r.missing;
        r.err = errno;
        return r;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.notRegular = true;
        ::close(fd);
        return r;
    }
    out.resize(kMaxFileBytes + 1);
    size_t got = 0;
    while (got < out.size()) {
        size_t want = out.size() - got;
        if (failWith != 0) {
            if (got >= failAfter) {
                r.failed = true;
                r.err = failWith;
                break;
            }
            want = std::min(want, failAfter - got);
        }
        ssize_t n = ::read(fd, out.data() + got, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.failed = true;
            r.err = errno;
            break;
        }
        if (n == 0 && failWith != 0) {
            r.failed = true;
            r.err = failWith;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got > kMaxFileBytes) {
        r.truncated = true;
        got = kMaxFileBytes;
    }
    out.resize(got);
    return r;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a store path really is: a symlink (or a chain of them) is followed to its target, which need not
// exist yet.
std::string followLinks(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 16; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        char buffer[4096];
        const ssize_t n = ::readlink(p.c_str(), buffer, sizeof buffer);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return p;
        std::string target(buffer, static_cast<size_t>(n));
        if (target[0] != '/') target = folderOf(p) + "/" + target;
        p = std::move(target);
    }
    return p;
}

enum class Header { None, Ours, Other };

// A line of the file as a message shows it: at most 64 bytes, every byte that is not printable escaped.
std::string quoted(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < std::min<size_t>(text.size(), 64); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += text.size() > 64 ? "...\"" : "\"";
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// What the first line says: our "panipuri-store 1", a store line of some other format (a later one, however
// it is spelt: "panipuri-store 2 (compressed)", "Panipuri-Store 1.1", behind a byte-order mark), or nothing
// of the kind. `line` loses its byte-order mark.
Header headerOf(std::string_view& line) {
    constexpr std::string_view kMark = "\xef\xbb\xbf";
    if (line.substr(0, kMark.size()) == kMark) line.remove_prefix(kMark.size());
    constexpr std::string_view kName = "panipuri-store";
    const std::string_view text = trimmed(line);
    if (text.size() < kName.size()) return Header::None;
    for (size_t i = 0; i < kName.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c) != kName[i]) return Header::None;
    }
    return text.substr(kName.size()) == " 1" ? Header::Ours : Header::Other;
}

// Writes a whole file under a fresh temporary name beside `target`, syncs it (when `sync`) and renames it
// over `target`. On failure `step` names what failed and errno tells why.
constexpr std::string_view kTemporarySuffix = ".tmp-XXXXXX";

bool replaceFile(const std::string& target, const std::string& data, bool sync, const char*& step,
                 struct stat* written) {
    std::string tmp = target + std::string(kTemporarySuffix);
    step = "create a temporary file beside";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0644) == 0;
    step = "write";
    ok = ok && writeAll(fd, data);
    if (ok && sync) {
        ok = ::fsync(fd) == 0;
        step = "sync";
    }
    if (ok && written) ok = ::fstat(fd, written) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        step = "close";
        err = errno;
    }
    if (ok) {
        ok = ::rename(tmp.c_str(), target.c_str()) == 0;
        step = "replace";
        err = errno;
    }
    if (!ok) ::unlink(tmp.c_str());
    errno = err;
    return ok;
}

// Whether `name` is what a flush writes under for a moment and renames or removes: a temporary of the
// file `base` names, or of a kept copy of a garbled store (panipuri.store.bad, .bad.1, ...).
bool isLeftover(std::string_view name, std::string_view base) {
    const auto temporaryOf = [&](std::string_view of) {
        return name.size() == of.size() + kTemporarySuffix.size() && name.substr(0, of.size()) == of &&
               name.substr(of.size(), 5) == kTemporarySuffix.substr(0, 5);
    };
    if (temporaryOf(base)) return true;
    constexpr std::string_view kBad = kStoreBadFileName;
    if (name.substr(0, kBad.size()) != kBad) return false;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".new") return true;
    const size_t tmp = name.rfind(".tmp-");
    return tmp != std::string_view::npos && temporaryOf(name.substr(0, tmp));
}

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the regular files in `folder` that a flush left behind; answers how many went.
int removeLeftovers(const std::string& folder, const std::string& base) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name = entry->d_name;
        if (!isLeftover(name, base)) continue;
        const std::string path = folder + "/" + std::string(name);
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

}  // namespace

Store::Store(Engine& engine, std::unique_ptr<StoreKeeping> keeping)
    : engine_(engine), keeping_(keeping ? std::move(keeping) : std::make_unique<FileStoreKeeping>()) {}

Store::~Store() {
    releaseLock();
}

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

Store::FileIdentity Store::identityOf(const char* path) {
    FileIdentity id;
    struct stat st;
    if (::stat(path, &st) != 0) return id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = static_cast<unsigned long long>(st.st_size);
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    return id;
}

void Store::stopSaving(std::string why) {
    notSaving_ = std::move(why);
    logAt(kLogWarn, kTag, "%s", notSaving_.c_str());
}

// The folder's lock, taken at the first flush and kept: a second game on the folder plays without saving.
// Answers false when this store must not save; a lock file that cannot be made is no reason not to try.
bool Store::takeLock() {
    const std::string lockPath = dir_ + "/" + kStoreLockFileName;
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return true;
    // A game that starts on the folder holds the lock for a moment while it clears what a stopped game
    // left: that is no reason to stop saving.
    int rc = ::flock(fd, LOCK_EX | LOCK_NB);
    for (int tries = 0; rc != 0 && errno == EWOULDBLOCK && tries < kLockTries; ++tries) {
        ::usleep(kLockRetryMicroseconds);
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    }
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK) return true;
        stopSaving("another panipuri is saving its progress in " + dir_ +
                   ": this one plays on without saving");
        return false;
    }
    // A game that saved and quit since this one read the file: its progress stays.
    if (identityOf(path_.c_str()) != loaded_) {
        ::close(fd);
        stopSaving("another panipuri saved its progress in " + path_ +
                   " since this one read it: this one plays on without saving");
        return false;
    }
    lockFd_ = fd;
    return true;
}

void Store::releaseLock() {
    if (lockFd_ < 0) return;
    ::close(lockFd_);  // closing the only descriptor releases the lock
    lockFd_ = -1;
}

// Keeps the garbled store as panipuri.store.bad (a second name for the same file where the file system
// allows, else a copy of what was read), replacing an older copy; where that name is not a file (a folder,
// say), under the first numbered name that is free.
bool Store::keepBadCopy(const std::string& target) {
    const std::string first = dir_ + "/" + kStoreBadFileName;
    std::string bad = first;
    struct stat st;
    for (int n = 1; ::lstat(bad.c_str(), &st) == 0 && !S_ISREG(st.st_mode); ++n) {
        if (n > kMostBadCopies) {
            logAt(kLogWarn, kTag, "could not keep the unreadable %s: %s and %d numbered names are taken",
                  path_.c_str(), first.c_str(), kMostBadCopies);
            errno = EEXIST;
            return false;
        }
        bad = first + "." + std::to_string(n);
    }
    const std::string fresh = bad + ".new";
    ::unlink(fresh.c_str());
    bool ok = ::link(target.c_str(), fresh.c_str()) == 0 && ::rename(fresh.c_str(), bad.c_str()) == 0;
    if (!ok) {
        ::unlink(fresh.c_str());
        const char* step = nullptr;
        ok = replaceFile(bad, badBytes_, syncing(), step, nullptr);
    }
    if (ok) {
        logAt(kLogInfo, kTag, "kept the unreadable %s as %s", path_.c_str(), bad.c_str());
    } else {
        logAt(kLogWarn, kTag, "could not keep the unreadable %s as %s: %s", path_.c_str(), bad.c_str(),
              std::strerror(errno));
    }
    return ok;
}

// What a game stopped in the middle of a flush left (its temporaries), removed while no game saves to the
// folder: a game that saves holds the folder's lock, and only then writes a temporary.
void Store::removeWhatStoppedGamesLeft() {
    const std::string lockPath = dir_ + "/" + kStoreLockFileName;
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        int removed = removeLeftovers(dir_, kStoreFileName);
        const std::string target = followLinks(path_);
        if (target != path_) removed += removeLeftovers(folderOf(target), baseName(target));
        if (removed > 0)
            logAt(kLogInfo, kTag, "removed %d temporary %s left by a game stopped while it saved", removed,
                  removed == 1 ? "file" : "files");
    }
    ::close(fd);
}

bool Store::syncing() const {
    return !engine_.settings().dataDirGoesWithRun;
}

bool Store::flush() {
    if (path_.empty()) {
        logAt(kLogWarn, kTag, "flush before the store was opened");
        recordFlush(engine_, false);
        return false;
    }
    if (!saving()) {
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

    bool ok = false;
    const char* step = "create the folder";
    std::string what = dir_;
    if (makeDirectories(dir_)) {
        if (lockFd_ < 0 && !takeLock()) {
            recordFlush(engine_, false);
            return false;
        }
        // A symlinked store is written where it points, so the link stays.
        const std::string target = followLinks(path_);
        const std::string targetDir = folderOf(target);
        what = target;
        struct stat written;
        if ((!keepBad_ || keepBadCopy(target)) && replaceFile(target, data, syncing(), step, &written)) {
            keepBad_ = false;
            badBytes_.clear();
            loaded_ = identityOf(target.c_str());
            ok = !syncing() || syncDirectory(targetDir);
            step = "sync the folder";
            what = targetDir;
        } else if (keepBad_) {
            step = "keep a copy of";
        }
    }
    if (!ok) {
        logAt(kLogWarn, kTag, "flush failed: could not %s %s: %s; the values stay in memory", step,
              what.c_str(), std::strerror(errno));
    }
    recordFlush(engine_, ok);
    if (ok) keeping_->afterFlush(path_);
    return ok;
}

void Store::open(const std::string& dataDir) {
    releaseLock();
    notSaving_.clear();
    keepBad_ = false;
    badBytes_.clear();
    loaded_ = {};
    dir_ = dataDir.empty() ? defaultDataDir() : dataDir;
    while (dir_.size() > 1 && dir_.back() == '/')
        dir_.pop_back();
    path_ = dir_ + "/" + kStoreFileName;
    values_.clear();

    if (!makeDirectories(dir_)) {
        logAt(kLogWarn, kTag, "could not create %s: %s", dir_.c_str(), std::strerror(errno));
    }

    keeping_->beforeOpen(path_);
    removeWhatStoppedGamesLeft();

    std::string data;
    const ReadResult read = readCapped(path_, data, failReadWith_, failReadAfter_);
    failReadWith_ = 0;
    if (read.notRegular) {
        stopSaving(path_ + " is not a regular file: it is left as it is and this run does not save");
        return;
    }
    // A store that is there but cannot be read (no permission, a loop of links, a failing disk) may hold
    // the player's progress: nothing of it is trusted and nothing overwrites it.
    if (read.failed) {
        stopSaving("could not read " + path_ + ": " + std::strerror(read.err) +
                   ": it is left as it is and this run does not save");
        return;
    }
    if (read.missing) return;
    loaded_ = identityOf(path_.c_str());
    if (read.truncated) {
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
        const size_t nl = rest.find('\n');
        // A last line without its end is read when it is whole (an editor that leaves out the final line
        // end); one that is not, or one the size cap cut, was cut short.
        const bool unterminated = nl == std::string_view::npos;
        if (unterminated && read.truncated) {
            ignore("incomplete last line");
            break;
        }
        std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(unterminated ? rest.size() : nl + 1);
        // A file that went through a Windows editor ends its lines with "\r\n".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (lineNo == 1) {
            const Header header = headerOf(line);
            if (header == Header::Other) {
                stopSaving(path_ +
                           " was written by a newer panipuri or is of a format this one does not know (" +
                           quoted(line) + "): it is left as it is and this run does not save");
            }
            if (header != Header::None) {
                sawHeader = true;
                continue;
            }
        }
        const char* const cut = "incomplete last line";
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            ignore(unterminated ? cut : "not key=value");
            continue;
        }
        std::string_view key = line.substr(0, eq);
        if (!validKey(key)) {
            ignore(unterminated ? cut : "bad key");
            continue;
        }
        int value = 0;
        if (!parseValue(line.substr(eq + 1), value)) {
            ignore(unterminated ? cut : "bad or out-of-range value");
            continue;
        }
        values_[std::string(key)] = value;  // a repeated key: the last one wins
    }
    if (!sawHeader) logAt(kLogWarn, kTag, "%s has no store header", path_.c_str());
    if (ignored > kMaxReportedLines) {
        logAt(kLogWarn, kTag, "%s: %d lines ignored in all", path_.c_str(), ignored);
    }
    if (saving() && !data.empty() && (ignored > 0 || !sawHeader || read.truncated)) {
        keepBad_ = true;
        badBytes_ = std::move(data);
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
