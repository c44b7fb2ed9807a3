/*
 * Turns a window touch or a key code into one call on the input router and one recorded event.
 * Both entry points open a scoped record first, ask the router only while the director is not
 * paused, then store its answer, which the record's destructor files on the way out.
 */
#include "engine/input/input_delivery.h"

#include "engine/base/event_record.h"
#include "engine/engine.h"
#include "engine/scene/director.h"

namespace eng {
namespace {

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

// The input event of one touch or key, recorded before what its delivery causes (log lines, sounds, scene
// changes), with whether it was delivered; also when a handler throws.
class InputRecord {
public:
    InputRecord(Engine& engine, const char* kind, Point point, int code) : engine_(engine) {
        e_.t = engine.director().runTime();
        e_.kind = EventKind::Input;
        e_.text = kind;
        e_.x = point.x;
        e_.y = point.y;
        e_.value = code;
        engine.record().holdBack();
    }
    // During unwinding delivered() has not run, so the flag keeps its initial value.
    ~InputRecord() { engine_.record().addBefore(std::move(e_)); }
    // A copy would file the same event a second time from its own destructor.
    InputRecord(const InputRecord&) = delete;
    InputRecord& operator=(const InputRecord&) = delete;
    void delivered(bool d) { e_.flag = d; }

private:
    Engine& engine_;
    RecordedEvent e_;
};

}  // namespace

bool deliverTouch(Engine& engine, TouchPhase phase, Point pixel, Point* designOut) {
    Director& director = engine.director();
    const Point design = director.viewToDesign(pixel);
    if (designOut) *designOut = design;
    InputRecord record(engine, phaseName(phase), design, 0);
    bool delivered = false;
    if (director.paused()) {
        // sendTouch is not reached while paused, so the previous touch's claim is dropped here.
        if (phase == TouchPhase::Began) engine.input().forgetTouch();
    } else {
        // Stored before the Touch is built: a Began touch starts at its own point, and later
        // phases read the same start back.
        if (phase == TouchPhase::Began) engine.input().setTouchStart(design);
        Touch touch;
        touch.set(0, pixel, design);
        touch.setStart(engine.input().touchStart());
        // True once the router accepts input, even if no listener claims the touch.
        delivered = engine.input().sendTouch(phase, touch);
    }
    record.delivered(delivered);
    return delivered;
}

bool deliverKey(Engine& engine, int code) {
    Director& director = engine.director();
    InputRecord record(engine, "key", {}, code);
    const bool delivered = !director.paused() && engine.input().sendKey(keyFromCode(code));
    record.delivered(delivered);
    return delivered;
}

}  // namespace eng
