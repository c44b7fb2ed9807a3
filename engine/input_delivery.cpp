/*
 * Converts window input to design points, passes it to the dispatcher unless the director is
 * paused, and records it either way. The record is written after delivery, because it holds the
 * result; events that handlers add meanwhile therefore come before it.
 */
#include "engine/input_delivery.h"

#include "engine/director.h"
#include "engine/event_record.h"

namespace eng {
namespace {

// Where the touch in progress began, in design points.
Vec2 touchStart;

const char* phaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "down";
        case TouchPhase::Moved:
            return "move";
        case TouchPhase::Ended:
            return "up";
        case TouchPhase::Cancelled:
            return "cancel";
    }
    return "cancel";
}

void record(const char* kind, Vec2 point, int code, bool delivered) {
    RecordedEvent e;
    e.t = Director::instance().runTime();
    e.kind = EventKind::Input;
    e.text = kind;
    e.x = point.x;
    e.y = point.y;
    e.value = code;
    e.flag = delivered;
    EventRecord::instance().add(std::move(e));
}

}  // namespace

bool deliverTouch(TouchPhase phase, Vec2 pixel, Vec2* designOut) {
    Director& director = Director::instance();
    const Vec2 design = director.convertToGL(pixel);
    if (designOut) *designOut = design;
    bool delivered = false;
    if (director.isPaused()) {
        // The previous claim is released even though this touch is not delivered, so its holder
        // gets none of the later phases after a resume.
        if (phase == TouchPhase::Began) EventDispatcher::instance().forgetTouch();
    } else {
        // Must come before setStart() below, so that the Began touch carries its own position as
        // the start; later phases reuse it.
        if (phase == TouchPhase::Began) touchStart = design;
        Touch touch;
        touch.set(0, pixel, design);
        touch.setStart(touchStart);
        delivered = EventDispatcher::instance().dispatchTouch(phase, touch);
    }
    record(phaseName(phase), design, 0, delivered);
    return delivered;
}

bool deliverKey(int code) {
    Director& director = Director::instance();
    // The pause test comes first and short-circuits, so a paused key never reaches the dispatcher.
    const bool delivered =
        !director.isPaused() && EventDispatcher::instance().dispatchKeyReleased(keyFromCode(code));
    record("key", {}, code, delivered);
    return delivered;
}

}  // namespace eng
