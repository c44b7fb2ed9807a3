// Delivering a touch or a key from the window (or the headless driver) to the game.
//
// A touch arrives in window pixels (origin top left) of the drawing view's frame; the view turns it into
// design points under the exact-fit policy and the dispatcher hands it to the listeners. While the director
// is paused nothing is delivered. Every call is recorded as an `input` event with the design point and
// whether it was delivered.
#pragma once

#include "engine/base/geometry.h"
#include "engine/input/input_router.h"

namespace eng {

class Engine;

// Answers whether a listener took the touch; `design`, when given, receives the design point it came to.
bool deliverTouch(Engine& engine, TouchPhase phase, Point pixel, Point* design = nullptr);
// A key release; 6 is the back key.
bool deliverKey(Engine& engine, int code);

}  // namespace eng
