/*
 * Formats printf-style lines, prints those at or above the threshold to stderr, and adds every
 * line to the event record.
 */
#include "engine/log.h"

#include <cstdio>

#include "engine/event_record.h"

namespace eng {
namespace {
int stderrPriority = kLogInfo;
}

void setStderrPriority(int priority) {
    stderrPriority = priority;
}

void logPrintV(int priority, const char* tag, const char* fmt, va_list args) {
    char buffer[1024];
    // Longer messages are cut to 1023 characters plus the terminator, in both outputs.
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    if (priority >= stderrPriority) std::fprintf(stderr, "%s: %s\n", tag, buffer);
    RecordedEvent e;
    e.t = runClock();
    e.kind = EventKind::Log;
    e.text = buffer;
    e.priority = priority;
    e.tag = tag ? tag : "";
    EventRecord::instance().add(std::move(e));
}

void logPrint(int priority, const char* tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    logPrintV(priority, tag, fmt, args);
    va_end(args);
}

void log(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    logPrintV(kLogDebug, kGameLogTag, fmt, args);
    va_end(args);
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    // Measuring uses up its argument list, hence the copy; args stays fresh for the second pass.
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The extra byte is for the terminator: "%d/%d" with 3 and 10 measures 4, so 5 is passed.
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    va_end(args);
    return out;
}

}  // namespace eng
