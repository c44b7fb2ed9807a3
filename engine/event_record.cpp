/*
 * Hands each event to listener_ first, then moves it into events_ only while keeping_ is set.
 */
#include "engine/event_record.h"

#include "engine/director.h"

namespace eng {

EventRecord& EventRecord::instance() {
    static EventRecord record;
    return record;
}

void EventRecord::add(RecordedEvent e) {
    if (listener_) listener_(e);
    if (keeping_) events_.push_back(std::move(e));
}

double runClock() {
    return Director::instance().runTime();
}

}  // namespace eng
