#include "desktop/trace.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "engine/base/decimal_text.h"
#include "engine/base/float_chars.h"
#include "engine/base/log.h"

namespace desktop {
namespace {

// A line is written straight into a buffer with room for the longest it can be (lineRoom), with no
// check on the way.

// The most a number takes: printf's "%.3f" of the largest double, a shortest float, an integer.
constexpr size_t kNumberRoom = 400;

// The most a JSON string of text takes: every byte escaped as \uXXXX, the quotes, and a word to spare.
size_t jsonRoom(std::string_view text) {
    return 6 * text.size() + 2 + 8;
}

// The most e's line takes, newline included.
size_t lineRoom(const eng::RecordedEvent& e) {
    return jsonRoom(e.text) + 3 * kNumberRoom + 128;
}

char* put(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// The length of the well-formed UTF-8 sequence starting at text[i], or 0.
size_t utf8Length(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    size_t n = 0;
    uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if (n == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return 0;
    if (n == 4 && (code < 0x10000 || code > 0x10FFFF)) return 0;
    return n;
}

// Three decimals, the same text as printf's "%.3f": exact integer arithmetic for any time or position a
// run has, printf for the rest.
char* putFixed3(char* p, double v) {
    if (const size_t n = eng::writeFixed(p, v, 3); n != 0) return p + n;
    char buffer[kNumberRoom];
    const int n = std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return put(p, {buffer, n > 0 ? std::min(static_cast<size_t>(n), sizeof buffer - 1) : 0});
}

// The shortest text that reads back as the same single-precision value.
char* putShortFloat(char* p, double v) {
    auto [end, ec] = std::to_chars(p, p + kNumberRoom, static_cast<float>(v));
    if (ec != std::errc()) {
        *p = '0';
        return p + 1;
    }
    return end;
}

char* putInt(char* p, long long v) {
    return std::to_chars(p, p + kNumberRoom, v).ptr;
}

char* putBool(char* p, bool b) {
    return b ? put(p, "true") : put(p, "false");
}

// Whether any of the eight bytes of w needs more than itself in a JSON string: a control byte, a byte of
// 0x80 and up (UTF-8 is checked), the quote or the backslash. Each test flags a byte only when some byte
// is the one it looks for.
bool anyToEscape(uint64_t w) {
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const auto anyZero = [](uint64_t v) { return (v - ones) & ~v & highs; };
    const uint64_t control = (w - ones * 0x20) & ~w & highs;
    return (control | (w & highs) | anyZero(w ^ (ones * '"')) | anyZero(w ^ (ones * '\\'))) != 0;
}

// A JSON string literal, quotes included; bytes that are not UTF-8 become U+FFFD.
char* putJsonString(char* p, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    *p++ = '"';
    const char* const s = text.data();
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        // Eight bytes that stand for themselves go in at once.
        while (i + 8 <= size) {
            uint64_t w;
            std::memcpy(&w, s + i, 8);
            if (anyToEscape(w)) break;
            std::memcpy(p, &w, 8);
            p += 8;
            i += 8;
        }
        if (i == size) break;
        if constexpr (std::endian::native == std::endian::little) {
            // The last few plain bytes, read with the ones before them and written as one word (the
            // room has a word to spare).
            if (i + 8 > size && size >= 8) {
                uint64_t w;
                std::memcpy(&w, s + size - 8, 8);
                if (!anyToEscape(w)) {
                    const size_t left = size - i;
                    w >>= 8 * (8 - left);
                    std::memcpy(p, &w, 8);
                    p += left;
                    break;
                }
            }
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            *p++ = static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const size_t n = utf8Length(text, i);
            if (n == 0) {
                p = put(p, "\\ufffd");
                ++i;
            } else {
                p = put(p, text.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"':
                p = put(p, "\\\"");
                break;
            case '\\':
                p = put(p, "\\\\");
                break;
            case '\n':
                p = put(p, "\\n");
                break;
            case '\r':
                p = put(p, "\\r");
                break;
            case '\t':
                p = put(p, "\\t");
                break;
            case '\b':
                p = put(p, "\\b");
                break;
            case '\f':
                p = put(p, "\\f");
                break;
            default:
                p = put(p, "\\u00");
                *p++ = kHex[c >> 4];
                *p++ = kHex[c & 15];
        }
        ++i;
    }
    *p++ = '"';
    return p;
}

// {"t":1.234,"ev":"scene","name":"MainScreen"} and the other kinds, without the newline, at p, which
// has room for lineRoom(e) bytes.
char* putTraceLine(char* p, const eng::RecordedEvent& e) {
    p = put(p, "{\"t\":");
    p = putFixed3(p, e.t);
    p = put(p, ",\"ev\":");
    switch (e.kind) {
        case eng::EventKind::Scene:
            p = put(p, "\"scene\",\"name\":");
            p = putJsonString(p, e.text);
            break;
        case eng::EventKind::Log:
            p = put(p, "\"log\",\"text\":");
            p = putJsonString(p, e.text);
            break;
        case eng::EventKind::Sound:
            p = put(p, "\"sound\",\"file\":");
            p = putJsonString(p, e.text);
            p = put(p, ",\"volume\":");
            p = putShortFloat(p, e.volume);
            break;
        case eng::EventKind::Audio:
            p = put(p, "\"audio\",\"call\":");
            p = putJsonString(p, e.text);
            if (e.text.ends_with("-volume")) {
                p = put(p, ",\"volume\":");
                p = putShortFloat(p, e.volume);
            }
            break;
        case eng::EventKind::Store:
            p = put(p, "\"store\",\"key\":");
            p = putJsonString(p, e.text);
            p = put(p, ",\"value\":");
            p = putInt(p, e.value);
            break;
        case eng::EventKind::Flush:
            p = put(p, "\"flush\",\"ok\":");
            p = putBool(p, e.flag);
            break;
        case eng::EventKind::Activity:
            p = put(p, "\"activity\",\"method\":");
            p = putJsonString(p, e.text);
            p = put(p, ",\"found\":");
            p = putBool(p, e.flag);
            break;
        case eng::EventKind::Http:
            p = put(p, "\"http\",\"url\":");
            p = putJsonString(p, e.text);
            p = put(p, ",\"ok\":");
            p = putBool(p, e.flag);
            break;
        case eng::EventKind::Input:
            p = put(p, "\"input\",\"kind\":");
            p = putJsonString(p, e.text);
            p = put(p, ",\"x\":");
            p = putFixed3(p, e.x);
            p = put(p, ",\"y\":");
            p = putFixed3(p, e.y);
            if (e.text == "key") {
                p = put(p, ",\"code\":");
                p = putInt(p, e.value);
            }
            p = put(p, ",\"delivered\":");
            p = putBool(p, e.flag);
            break;
    }
    *p++ = '}';
    return p;
}

// Appends what put writes in at most room bytes.
template <typename Put>
void appendPut(std::string& out, size_t room, Put put) {
    const size_t start = out.size();
    out.resize(start + room);
    char* const begin = out.data() + start;
    out.resize(start + static_cast<size_t>(put(begin) - begin));
}

const char* boolText(bool b) {
    return b ? "true" : "false";
}

}  // namespace

std::string jsonString(std::string_view text) {
    std::string out;
    appendPut(out, jsonRoom(text), [&](char* p) { return putJsonString(p, text); });
    return out;
}

std::string formatTime(double t) {
    std::string out;
    appendPut(out, kNumberRoom, [&](char* p) { return putFixed3(p, t); });
    return out;
}

void appendTraceLine(std::string& line, const eng::RecordedEvent& e) {
    appendPut(line, lineRoom(e), [&](char* p) { return putTraceLine(p, e); });
}

std::string traceLine(const eng::RecordedEvent& e) {
    std::string line;
    appendTraceLine(line, e);
    return line;
}

std::string summaryLine(double time, uint64_t frames, const std::string& scene, bool ended,
                        const std::map<std::string, int>& store) {
    std::string line = "{\"time\":" + formatTime(time) + ",\"frames\":" + std::to_string(frames) +
                       ",\"scene\":" + jsonString(scene) + ",\"ended\":" + boolText(ended) + ",\"store\":{";
    bool first = true;
    // std::map keeps its keys sorted.
    for (const auto& [key, value] : store) {
        if (!first) line += ',';
        first = false;
        line += jsonString(key) + ":" + std::to_string(value);
    }
    line += "}}";
    return line;
}

TraceWriter::~TraceWriter() {
    std::string ignored;
    finish(ignored);
}

bool TraceWriter::open(const std::string& path, std::string& error) {
    path_ = path;
    if (path == "-") {
        out_ = stdout;
        ownsFile_ = false;
        // Someone reads a terminal as the game plays: every line at once, as stdio writes to one.
        if (isatty(fileno(stdout))) piece_ = 0;
        allocateBuffer();
        return true;
    }
    out_ = std::fopen(path.c_str(), "w");
    if (!out_) {
        error = "cannot write the trace \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    ownsFile_ = true;
    // The pieces are the file's buffer.
    std::setvbuf(out_, nullptr, _IONBF, 0);
    allocateBuffer();
    return true;
}

void TraceWriter::allocateBuffer() {
    // Room for the lines of a piece and for most lines past it.
    reserve(std::max(piece_, kPieceSize) + 16 * 1024);
}

void TraceWriter::reserve(size_t capacity) {
    if (capacity <= capacity_) return;
    writePending();
    capacity_ = capacity;
    buffer_ = std::unique_ptr<char[]>(new char[capacity_]);
}

void TraceWriter::setPieceSize(size_t bytes) {
    piece_ = bytes;
    if (out_) allocateBuffer();
}

// Answers whether e repeats a quiet line written since the last other event, and keeps track of them.
bool TraceWriter::repeats(const eng::RecordedEvent& e) {
    const bool quiet =
        (e.kind == eng::EventKind::Log && e.priority <= eng::kLogDebug) || e.kind == eng::EventKind::Activity;
    if (!quiet) {
        quietCount_ = 0;
        return false;
    }
    for (size_t i = 0; i < quietCount_; ++i)
        if (quiet_[i].kind == e.kind && quiet_[i].text == e.text && quiet_[i].tag == e.tag) return true;
    if (quietCount_ == quiet_.size()) quiet_.emplace_back();
    Quiet& q = quiet_[quietCount_++];
    q.kind = e.kind;
    q.tag.assign(e.tag);
    q.text.assign(e.text);
    return false;
}

void TraceWriter::write(const eng::RecordedEvent& e) {
    if (!out_ || failed_) return;
    if (leaveOutRepeats_ && repeats(e)) return;
    const size_t room = lineRoom(e);
    if (used_ + room > capacity_) {
        writePending();
        reserve(room);
    }
    char* end = putTraceLine(buffer_.get() + used_, e);
    *end++ = '\n';
    used_ = static_cast<size_t>(end - buffer_.get());
    if (used_ >= piece_) writePending();
}

void TraceWriter::writePending() {
    if (used_ == 0) return;
    if (!failed_ && std::fwrite(buffer_.get(), 1, used_, out_) != used_) {
        failed_ = true;
        errno_ = errno;
    }
    used_ = 0;
}

void TraceWriter::flush() {
    if (!out_) return;
    writePending();
    if (std::fflush(out_) != 0 && !failed_) {
        failed_ = true;
        errno_ = errno;
    }
}

bool TraceWriter::finish(std::string& error) {
    if (!out_) return !failed_;
    flush();
    if (ownsFile_ && std::fclose(out_) != 0 && !failed_) {
        failed_ = true;
        errno_ = errno;
    }
    out_ = nullptr;
    if (failed_) {
        const std::string where = path_ == "-" ? std::string("stdout") : "\"" + path_ + "\"";
        error = "lines of the trace were lost writing to " + where + ": " + std::strerror(errno_);
    }
    return !failed_;
}

}  // namespace desktop
