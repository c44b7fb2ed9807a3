// The log: printf-style lines with a priority and a tag, to stderr (filtered by priority) and to the
// event record that tests and the trace read.
#pragma once

#include <cstdarg>
#include <string>

namespace eng {

// Android's priorities.
enum LogPriority { kLogVerbose = 2, kLogDebug = 3, kLogInfo = 4, kLogWarn = 5, kLogError = 6 };

// The tag of the game's own debug lines.
inline constexpr const char* kGameLogTag = "panipuri";

// A line goes to the record of the engine running on this thread, and to stderr when its priority reaches
// that engine's stderr priority (without a running engine: from info up).
void logAt(int priority, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
void logAtV(int priority, const char* tag, const char* format, va_list args);
// A debug line of the game.
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf into a std::string ("frame_%d.png").
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace eng
