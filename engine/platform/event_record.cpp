/*
 * Passes each event to the listener and, when keeping, the stored list, or parks it while a hold
 * is open.
 */
#include "engine/platform/event_record.h"

namespace eng {

void EventRecord::add(RecordedEvent e) {
    if (!holdStarts_.empty()) {
        held_.push_back(std::move(e));
        return;
    }
    emit(std::move(e));
}

void EventRecord::emit(RecordedEvent e) {
    if (listener_) listener_(e);
    if (keeping_) events_.push_back(std::move(e));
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
    // Holds nest: with A, B held and starts 0 and 1, adding X gives A, X, B; adding Y then gives
    // Y, A, X, B.
    held_.insert(held_.begin() + static_cast<std::ptrdiff_t>(start), std::move(first));
    if (!holdStarts_.empty()) return;
    std::vector<RecordedEvent> out;
    out.swap(held_);
    for (RecordedEvent& e : out)
        emit(std::move(e));
}

}  // namespace eng
