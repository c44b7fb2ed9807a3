// The headless driver: boots the game on the fixed clock and drives it at design points.
//
// Touches given in design points travel the same path as the window's: turned into window pixels, then
// back into design points by the drawing view. The program's script runner and the tests both use it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/event_record.h"
#include "engine/base/settings.h"
#include "engine/scene/geometry.h"

namespace eng {

class Application;
class Engine;
class Scene;

class Driver {
public:
    // Boots a fresh engine: applies the settings, runs the library-load hook once per process, then the
    // start-up sequence of `app` (null: the application the load hook made). An empty dataDir gets a fresh
    // temporary folder (removed with the driver).
    explicit Driver(Settings settings, Application* app = nullptr);
    // Boots an engine made beforehand (the program makes its engine before it starts the JVM, which runs
    // the load hook).
    explicit Driver(std::unique_ptr<Engine> engine, Application* app = nullptr);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Steps whole frames until the run clock has advanced by `seconds` (at least one frame when > 0).
    void advance(double seconds);
    void step(int frames = 1);
    // One frame whose step 1 delivers the queued input and then runs `extraInput` (the window's own).
    void stepWith(const std::function<void()>& extraInput);
    // Steps until the run clock reaches t.
    void advanceTo(double t);
    double time() const;

    // Input, delivered in step 1 of the next frame.
    void down(double x, double y);
    void move(double x, double y);
    void up(double x, double y);
    // A cancel at the point where the touch began.
    void cancel();
    // A cancel where the finger is when it is delivered: the touch's last position (its down or its
    // latest move), as a script's cancel.
    void cancelAtLastPosition();
    // Down now, up one frame later at the same point.
    void tap(double x, double y);
    // Down at (x1, y1), a move every frame along the line (the last at (x2, y2)), up there after `seconds`.
    void drag(double x1, double y1, double x2, double y2, double seconds);
    void key(int code);
    void back() { key(6); }
    // The app going to the background or coming back, at once.
    void background();
    void foreground();
    // The same in step 1 of the next frame, after the input queued before it (a script's lines of one
    // time act in their order).
    void queueBackground();
    void queueForeground();

    Engine& engine() const { return *engine_; }
    Scene* runningScene() const;
    // The type name of the scene that entered last (Scene::typeName).
    std::string sceneName() const;
    bool ended() const;
    const std::string& dataDir() const { return dataDir_; }

    const std::vector<RecordedEvent>& events() const;
    // Convenience views of the record.
    std::vector<std::string> logLines() const;
    bool logged(const std::string& text) const;
    int countLogged(const std::string& text) const;

private:
    struct Queued {
        uint64_t frame;  // the frame in whose step 1 it is delivered (a drag's: its down)
        int kind;        // down, move, up, cancel (at the start or the last position), key, app switch, drag
        Point point;     // a drag's start
        int code;
        // A drag: its end, how many frames its moves take, and how many of its events are delivered.
        // Its moves are made as their frames come, not queued ahead.
        Point to{};
        uint64_t moves = 0;
        uint64_t done = 0;
    };
    void deliverTouch(int kind, Point point);
    void queue(Queued q);
    void deliver();
    uint64_t nextFrame() const;

    std::unique_ptr<Engine> engine_;
    std::vector<Queued> queue_;
    std::string dataDir_;
    bool ownsDataDir_ = false;
    Point touchStart_;
    Point touchLast_;
};

}  // namespace eng
