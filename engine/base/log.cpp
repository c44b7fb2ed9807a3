#include "engine/base/log.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/base/decimal_text.h"
#include "engine/base/event_record.h"

namespace eng {
namespace {

thread_local LogDestination* threadDestination = nullptr;

// The longest line. A longer one keeps its start and its last kKeptEnd bytes, with kCutMark between them:
// its last words are often what it says (a failure's reason after a long address).
constexpr size_t kLongestLine = 1023;
constexpr size_t kKeptEnd = 256;
constexpr std::string_view kCutMark = " [...] ";

bool continuesCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Cuts the middle out of a line longer than kLongestLine, at character boundaries, in place.
void shortenLongLine(std::string& text) {
    if (text.size() <= kLongestLine) return;
    size_t end = text.size() - kKeptEnd;
    while (end < text.size() && continuesCharacter(text[end]))
        ++end;
    size_t start = kLongestLine - kKeptEnd - kCutMark.size();
    while (start > 0 && continuesCharacter(text[start]))
        --start;
    text.replace(start, end - start, kCutMark);
}

// Formats the conversions the game's lines use (%d, %lld, %s, %f and %%, with no flags, width or
// precision) into out, as printf would, without printf; answers false at anything else (a %3.0f, a null
// string, a huge or infinite number), having consumed args, and the caller formats the line with printf.
bool formatCommon(std::string& out, const char* fmt, va_list args) {
    const char* p = fmt;
    while (*p != '\0') {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            out.append(p);
            return true;
        }
        out.append(p, static_cast<size_t>(percent - p));
        p = percent + 1;
        char number[kFixedTextRoom + 8];
        switch (*p) {
            case '%':
                out += '%';
                ++p;
                break;
            case 'd': {
                const auto [end, ec] = std::to_chars(number, number + sizeof number, va_arg(args, int));
                out.append(number, end);
                ++p;
                break;
            }
            case 'l':
                if (p[1] != 'l' || p[2] != 'd') return false;
                {
                    const auto [end, ec] =
                        std::to_chars(number, number + sizeof number, va_arg(args, long long));
                    out.append(number, end);
                }
                p += 3;
                break;
            case 's': {
                const char* text = va_arg(args, const char*);
                if (!text) return false;
                out.append(text);
                ++p;
                break;
            }
            case 'f': {
                const size_t n = writeFixed(number, va_arg(args, double), 6);
                if (n == 0) return false;
                out.append(number, n);
                ++p;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

// The line into text, its middle cut out when it is too long.
void formatLine(std::string& text, const char* fmt, va_list args) {
    text.clear();
    va_list copy;
    va_copy(copy, args);
    const bool done = formatCommon(text, fmt, copy);
    va_end(copy);
    if (!done) {
        va_copy(copy, args);
        const int n = std::vsnprintf(nullptr, 0, fmt, copy);
        va_end(copy);
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    }
    shortenLongLine(text);
}

}  // namespace

void setLogDestination(LogDestination* destination) {
    threadDestination = destination;
}

void logAtV(int priority, const char* tag, const char* fmt, va_list args) {
    LogDestination* const destination = threadDestination;
    const bool toStderr = priority >= (destination ? destination->stderrPriority() : kLogInfo);
    const bool toRecord = destination && destination->record().listening();
    // A line nobody reads is not even formatted (the game's per-frame debug lines, in a run without a
    // trace).
    if (!toStderr && !toRecord) return;
    // One event per thread, reused line after line, and the line formatted straight into its text: its
    // strings keep their room, so a line allocates nothing once a line as long has been written (the
    // record copies it only when it keeps events). A listener that logs while it is told of a line gets an
    // event of its own.
    struct Reused {
        RecordedEvent event;
        bool busy = false;
    };
    thread_local Reused reused;
    RecordedEvent own;
    RecordedEvent& e = reused.busy ? own : reused.event;
    formatLine(e.text, fmt, args);
    if (toStderr) std::fprintf(stderr, "%s: %s\n", tag, e.text.c_str());
    if (!toRecord) return;
    const bool wasBusy = reused.busy;
    reused.busy = true;
    e.t = destination->logTime();
    e.kind = EventKind::Log;
    e.priority = priority;
    e.tag.assign(tag ? tag : "");
    destination->record().add(static_cast<const RecordedEvent&>(e));
    reused.busy = wasBusy;
}

void logAt(int priority, const char* tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    logAtV(priority, tag, fmt, args);
    va_end(args);
}

void logDebug(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    logAtV(kLogDebug, kGameLogTag, fmt, args);
    va_end(args);
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    va_end(args);
    return out;
}

}  // namespace eng
