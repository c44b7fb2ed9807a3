#include "engine/base/event_record.h"

namespace eng {

void EventRecord::add(RecordedEvent&& e) {
    if (!holdStarts_.empty()) {
        held_.push_back(std::move(e));
        return;
    }
    if (listener_) listener_(e);
    if (keeping_) events_.push_back(std::move(e));
}

void EventRecord::add(const RecordedEvent& e) {
    if (!holdStarts_.empty()) {
        held_.push_back(e);
        return;
    }
    if (listener_) listener_(e);
    if (keeping_) events_.push_back(e);
}

void EventRecord::holdBack() {
    holdStarts_.push_back(held_.size());
}

void EventRecord::addBefore(RecordedEvent first) {
    if (holdStarts_.empty()) {
        add(std::move(first));
        return;
    }
    const size_t start = holdStarts_.back();
    holdStarts_.pop_back();
    held_.insert(held_.begin() + static_cast<std::ptrdiff_t>(start), std::move(first));
    if (!holdStarts_.empty()) return;
    // Nothing is held any more, so what the listener adds meanwhile goes straight through; the held events
    // keep their room for the next touch.
    for (size_t i = 0; i < held_.size(); ++i) {
        RecordedEvent& e = held_[i];
        if (listener_) listener_(e);
        if (keeping_) events_.push_back(std::move(e));
    }
    held_.clear();
}

}  // namespace eng
