// The run's trace, one JSON line per event as the game runs, and the summary line printed at the end.
// Nothing here reads a wall clock: the same run gives the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/event_record.h"

namespace desktop {

// A JSON string literal, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string jsonString(std::string_view text);
// Seconds with three decimals.
std::string formatTime(double t);

// {"t":1.234,"ev":"scene","name":"MainScreen"} and the other kinds, without the newline.
std::string traceLine(const eng::RecordedEvent& e);
// The same line appended to line.
void appendTraceLine(std::string& line, const eng::RecordedEvent& e);

// {"time":T,"frames":N,"scene":"LevelScreen","ended":false,"store":{...}}, keys sorted.
std::string summaryLine(double time, uint64_t frames, const std::string& scene, bool ended,
                        const std::map<std::string, int>& store);

// Writes trace lines to a file or to stdout; remembers a failed write so the run can report it.
class TraceWriter {
public:
    TraceWriter() = default;
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // "-" is stdout. Answers false with the reason when the file cannot be opened.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return out_ != nullptr; }
    void write(const eng::RecordedEvent& e);
    // Leaves out a debug log line or an activity look-up identical to one written since the last event of
    // another kind (a game polling every frame writes its lines once); off by default.
    void setLeaveOutRepeats(bool leaveOut) { leaveOutRepeats_ = leaveOut; }
    // Lines are handed to the file in pieces of this many bytes: by default 4 KiB, as stdio's own buffer
    // had them, so that a trace read while the window plays (the window tests) follows the game within a
    // second or so; a headless run, which nobody watches, takes kLargePiece. 0 writes every line at once.
    static constexpr size_t kPieceSize = 4 * 1024, kLargePiece = 64 * 1024;
    void setPieceSize(size_t bytes);
    // Flushes (and, for a file, closes); answers false when any line was lost.
    bool finish(std::string& error);
    // Pushes what is buffered out, on the way out of a failed run.
    void flush();

private:
    std::FILE* out_ = nullptr;
    bool ownsFile_ = false;
    bool failed_ = false;
    int errno_ = 0;
    bool leaveOutRepeats_ = false;
    // The quiet lines written since the last other event: kind and text, the room of each kept.
    struct Quiet {
        eng::EventKind kind;
        std::string tag, text;
    };
    std::vector<Quiet> quiet_;
    size_t quietCount_ = 0;
    bool repeats(const eng::RecordedEvent& e);
    std::string path_;
    // Lines not yet handed to the file, written out in pieces (and by flush and finish).
    size_t piece_ = kPieceSize;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0, used_ = 0;
    void allocateBuffer();
    // A buffer of at least `capacity` bytes (what is pending is written first when it must grow).
    void reserve(size_t capacity);
    void writePending();
};

}  // namespace desktop
