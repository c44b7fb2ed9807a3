// The record of what the game did, with the run-clock time of each event: scenes entered, log lines,
// sounds played and the other audio calls, store writes and flushes, activity look-ups, HTTP replies and
// input. Tests read it back and the
// program writes it as its trace.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

enum class EventKind { Scene, Log, Sound, Audio, Store, Flush, Activity, Http, Input };

struct RecordedEvent {
    double t = 0;
    EventKind kind = EventKind::Log;
    // scene name, log text, sound file, audio call, store key, activity method, url, input kind
    std::string text;
    double x = 0, y = 0;  // input position
    double volume = 0;    // sound: the effects volume in force; audio: the volume set
    long long value = 0;  // store: the value written
    int priority = 0;     // log
    std::string tag;      // log
    bool flag = false;    // activity: found; http: ok; input: delivered; flush: ok
};

class EventRecord {
public:
    void add(RecordedEvent&& e);
    // Hands the event on without taking it: it is copied only when the record keeps events (a caller
    // that reuses one event for every line allocates nothing while the record only streams).
    void add(const RecordedEvent& e);
    // Whether anything reads the events: a listener, or keeping them.
    bool listening() const { return keeping_ || static_cast<bool>(listener_); }
    // Holds back the events added from now on until the matching addBefore(), which adds its event first
    // and then those held back: an input event comes before what it caused, though only the delivery
    // tells whether it was delivered. Holds nest.
    void holdBack();
    void addBefore(RecordedEvent first);
    const std::vector<RecordedEvent>& events() const { return events_; }
    void clear() { events_.clear(); }
    // Called for every event as it happens (the trace writer).
    void setListener(std::function<void(const RecordedEvent&)> fn) { listener_ = std::move(fn); }
    // Keep events in memory (tests); a long program run only streams them.
    void setKeeping(bool keep) { keeping_ = keep; }

private:
    std::vector<RecordedEvent> events_;
    std::vector<RecordedEvent> held_;
    std::vector<size_t> holdStarts_;  // where in held_ each open hold began
    std::function<void(const RecordedEvent&)> listener_;
    bool keeping_ = true;
};

}  // namespace eng
