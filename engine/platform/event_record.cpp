#include "engine/platform/event_record.h"

namespace eng {

void EventRecord::add(RecordedEvent&& e) {
    if (listener_) listener_(e);
    if (keeping_) events_.push_back(std::move(e));
}

void EventRecord::add(const RecordedEvent& e) {
    if (listener_) listener_(e);
    if (keeping_) events_.push_back(e);
}

}  // namespace eng
