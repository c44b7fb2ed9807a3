#include "engine/input/input_delivery.h"

#include "engine/engine.h"
#include "engine/platform/event_record.h"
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

void record(Engine& engine, const char* kind, Point point, int code, bool delivered) {
    RecordedEvent e;
    e.t = engine.director().runTime();
    e.kind = EventKind::Input;
    e.text = kind;
    e.x = point.x;
    e.y = point.y;
    e.value = code;
    e.flag = delivered;
    engine.record().add(std::move(e));
}

}  // namespace

bool deliverTouch(Engine& engine, TouchPhase phase, Point pixel, Point* designOut) {
    Director& director = engine.director();
    const Point design = director.viewToDesign(pixel);
    if (designOut) *designOut = design;
    bool delivered = false;
    if (director.paused()) {
        if (phase == TouchPhase::Began) engine.input().forgetTouch();
    } else {
        if (phase == TouchPhase::Began) engine.input().setTouchStart(design);
        Touch touch;
        touch.set(0, pixel, design);
        touch.setStart(engine.input().touchStart());
        delivered = engine.input().sendTouch(phase, touch);
    }
    record(engine, phaseName(phase), design, 0, delivered);
    return delivered;
}

bool deliverKey(Engine& engine, int code) {
    Director& director = engine.director();
    const bool delivered = !director.paused() && engine.input().sendKey(keyFromCode(code));
    record(engine, "key", {}, code, delivered);
    return delivered;
}

}  // namespace eng
