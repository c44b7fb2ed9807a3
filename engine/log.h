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

void logPrint(int priority, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
void logPrintV(int priority, const char* tag, const char* format, va_list args);
// A debug line of the game.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Lines below this priority are not written to stderr (they are still recorded).
void setStderrPriority(int priority);

// printf into a std::string ("Language_title_%d.png").
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace eng
