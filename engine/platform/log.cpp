#include "engine/platform/log.h"

#include <cstdio>

#include "engine/engine.h"
#include "engine/platform/event_record.h"
#include "engine/scene/director.h"

namespace eng {

void logAtV(int priority, const char* tag, const char* fmt, va_list args) {
    Engine* engine = Engine::runningOrNull();
    const bool toStderr = priority >= (engine ? engine->stderrPriority() : kLogInfo);
    const bool toRecord = engine && engine->record().listening();
    // A line nobody reads is not even formatted (the game's per-frame debug lines, in a run without a
    // trace).
    if (!toStderr && !toRecord) return;
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    if (toStderr) std::fprintf(stderr, "%s: %s\n", tag, buffer);
    if (!toRecord) return;
    // One event per thread, reused line after line: its strings keep their room, so a line allocates
    // nothing once a line as long has been written (the record copies it only when it keeps events).
    // A listener that logs while it is told of a line gets an event of its own.
    thread_local RecordedEvent reused;
    thread_local bool busy = false;
    RecordedEvent own;
    RecordedEvent& e = busy ? own : reused;
    const bool wasBusy = busy;
    busy = true;
    e.t = engine->director().runTime();
    e.kind = EventKind::Log;
    e.text.assign(buffer);
    e.priority = priority;
    e.tag.assign(tag ? tag : "");
    engine->record().add(static_cast<const RecordedEvent&>(e));
    busy = wasBusy;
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
