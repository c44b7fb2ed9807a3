#include "engine/platform/log.h"

#include <cstdio>

#include "engine/engine.h"
#include "engine/platform/event_record.h"
#include "engine/scene/director.h"

namespace eng {

void logAtV(int priority, const char* tag, const char* fmt, va_list args) {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    Engine* engine = Engine::runningOrNull();
    if (priority >= (engine ? engine->stderrPriority() : kLogInfo))
        std::fprintf(stderr, "%s: %s\n", tag, buffer);
    if (!engine) return;
    RecordedEvent e;
    e.t = engine->director().runTime();
    e.kind = EventKind::Log;
    e.text = buffer;
    e.priority = priority;
    e.tag = tag ? tag : "";
    engine->record().add(std::move(e));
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
