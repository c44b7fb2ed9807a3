#include "desktop/trace.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "engine/platform/decimal_text.h"
#include "engine/platform/log.h"

namespace desktop {
namespace {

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
void appendFixed3(std::string& out, double v) {
    char buffer[400];
    if (const size_t n = eng::writeFixed(buffer, v, 3); n != 0) {
        out.append(buffer, n);
        return;
    }
    const int n = std::snprintf(buffer, sizeof buffer, "%.3f", v);
    out.append(buffer, n > 0 ? std::min(static_cast<size_t>(n), sizeof buffer - 1) : 0);
}

// The shortest text that reads back as the same single-precision value.
void appendShortFloat(std::string& out, double v) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v));
    if (ec != std::errc()) {
        out += '0';
        return;
    }
    out.append(buffer, end);
}

void appendInt(std::string& out, long long v) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, end);
}

// The bytes a JSON string holds as they are: printable ASCII but the quote and the backslash.
struct PlainBytes {
    bool byte[256] = {};
    constexpr PlainBytes() {
        for (int c = 0x20; c < 0x80; ++c)
            byte[c] = c != '"' && c != '\\';
    }
};
constexpr PlainBytes kPlain;

const char* boolText(bool b) {
    return b ? "true" : "false";
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (size_t i = 0; i < text.size();) {
        // A run of bytes that stand for themselves goes in at once.
        size_t plain = i;
        while (plain < text.size() && kPlain.byte[static_cast<unsigned char>(text[plain])])
            ++plain;
        if (plain != i) {
            out.append(text.data() + i, plain - i);
            i = plain;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t n = utf8Length(text, i);
            if (n == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

std::string jsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    appendJsonString(out, text);
    return out;
}

std::string formatTime(double t) {
    std::string out;
    appendFixed3(out, t);
    return out;
}

void appendTraceLine(std::string& line, const eng::RecordedEvent& e) {
    line += "{\"t\":";
    appendFixed3(line, e.t);
    line += ",\"ev\":";
    switch (e.kind) {
        case eng::EventKind::Scene:
            line += "\"scene\",\"name\":";
            appendJsonString(line, e.text);
            break;
        case eng::EventKind::Log:
            line += "\"log\",\"text\":";
            appendJsonString(line, e.text);
            break;
        case eng::EventKind::Sound:
            line += "\"sound\",\"file\":";
            appendJsonString(line, e.text);
            line += ",\"volume\":";
            appendShortFloat(line, e.volume);
            break;
        case eng::EventKind::Audio:
            line += "\"audio\",\"call\":";
            appendJsonString(line, e.text);
            if (e.text.ends_with("-volume")) {
                line += ",\"volume\":";
                appendShortFloat(line, e.volume);
            }
            break;
        case eng::EventKind::Store:
            line += "\"store\",\"key\":";
            appendJsonString(line, e.text);
            line += ",\"value\":";
            appendInt(line, e.value);
            break;
        case eng::EventKind::Flush:
            line += "\"flush\",\"ok\":";
            line += boolText(e.flag);
            break;
        case eng::EventKind::Activity:
            line += "\"activity\",\"method\":";
            appendJsonString(line, e.text);
            line += ",\"found\":";
            line += boolText(e.flag);
            break;
        case eng::EventKind::Http:
            line += "\"http\",\"url\":";
            appendJsonString(line, e.text);
            line += ",\"ok\":";
            line += boolText(e.flag);
            break;
        case eng::EventKind::Input:
            line += "\"input\",\"kind\":";
            appendJsonString(line, e.text);
            line += ",\"x\":";
            appendFixed3(line, e.x);
            line += ",\"y\":";
            appendFixed3(line, e.y);
            if (e.text == "key") {
                line += ",\"code\":";
                appendInt(line, e.value);
            }
            line += ",\"delivered\":";
            line += boolText(e.flag);
            break;
    }
    line += '}';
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
        pending_.reserve(kWriteSize + 4096);
        return true;
    }
    out_ = std::fopen(path.c_str(), "w");
    if (!out_) {
        error = "cannot write the trace \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    ownsFile_ = true;
    pending_.reserve(kWriteSize + 4096);
    return true;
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
    appendTraceLine(pending_, e);
    pending_ += '\n';
    if (pending_.size() >= kWriteSize) writePending();
}

void TraceWriter::writePending() {
    if (pending_.empty()) return;
    if (!failed_ && std::fwrite(pending_.data(), 1, pending_.size(), out_) != pending_.size()) {
        failed_ = true;
        errno_ = errno;
    }
    // The buffer keeps its room for the next lines.
    pending_.clear();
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
