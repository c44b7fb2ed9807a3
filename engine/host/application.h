// The application base class: the engine calls the one application object at four moments, handing it
// the engine that calls.
#pragma once

namespace eng {

class Engine;

class Application {
public:
    virtual ~Application() = default;

    // Before the drawing surface is made: the attributes of every drawing context.
    virtual void chooseSurface(Engine& /*engine*/) {}
    // Launching has finished: the start-up sequence.
    virtual bool launched(Engine& engine) = 0;
    virtual void wentToBackground(Engine& /*engine*/) {}
    virtual void cameToForeground(Engine& /*engine*/) {}
};

}  // namespace eng
