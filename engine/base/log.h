// The log: printf-style lines with a priority and a tag, to stderr (filtered by priority) and to the
// event record that tests and the trace read.
#pragma once

#include <cstdarg>
#include <string>

namespace eng {

class EventRecord;

// Android's priorities.
enum LogPriority { kLogVerbose = 2, kLogDebug = 3, kLogInfo = 4, kLogWarn = 5, kLogError = 6 };

// The tag of the game's own debug lines.
inline constexpr const char* kGameLogTag = "panipuri";

// Where a thread's lines go: the engine running on the thread is its log's destination (it sets itself
// as it starts running there, and the engine before it back as it ends).
class LogDestination {
public:
    // Lines below this priority are recorded but not written to stderr.
    virtual int stderrPriority() const = 0;
    // The record the lines are added to, each stamped with the time of the line.
    virtual EventRecord& record() const = 0;
    virtual double logTime() const = 0;

protected:
    LogDestination() = default;
    LogDestination(const LogDestination&) = default;
    LogDestination& operator=(const LogDestination&) = default;
    ~LogDestination() = default;
};

// The calling thread's destination (null: none; the lines then go to stderr alone, from info up).
void setLogDestination(LogDestination* destination);

// A line goes to the record of the thread's destination, and to stderr when its priority reaches that
// destination's stderr priority (without one: from info up).
void logAt(int priority, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
void logAtV(int priority, const char* tag, const char* format, va_list args);
// A debug line of the game.
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf into a std::string ("frame_%d.png").
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace eng
