// The director: runs and replaces scenes, owns the frame loop and its two clocks.
//
// One frame, in order: (1) the input queued for it, (2) actions and particles, (3) due timers,
// (4) finished HTTP replies, (5) a pending scene change, (6) the nursery. The scenes know no network: the
// engine that owns the HTTP client hands the director step (4). While a transition runs the input router
// takes no input (it asks `inTransition()`). Drawing is not part of the frame: the program's loop draws
// the director's frame after the frames it stepped (the window once per displayed frame, a screenshot
// when it is due).
// A replace asked for during a frame happens at its end; of several the last wins and the others are
// destroyed without entering. The incoming scene enters when its transition starts; the outgoing one stops
// its timers at the request, and exits and is destroyed when the transition ends. A scene cannot replace
// itself, and the actions of a transition's outgoing scene cannot ask for another replace (both logged,
// ignored).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/scene/geometry.h"
#include "engine/scene/view.h"

namespace eng {

class Engine;
class Scene;

enum class TransitionKind {
    None,
    ThroughBlack,    // a fade out to black and in again
    Blend,           // the new scene fades in over the old one
    TilesTopDown,    // the outgoing scene's tiles fade out from the top to the bottom
    GrowFromCentre,  // the new scene grows from the centre
    ShrinkToCentre,  // the old scene shrinks to the centre
    ClockWipe,       // a clockwise radial wipe
};

class Director {
public:
    explicit Director(Engine& engine);
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;
    Engine& engine() const { return engine_; }

    // The drawing view: the window's frame and the design canvas stretched over it.
    View* view() const { return view_.get(); }
    void setView(std::unique_ptr<View> view);
    // The attributes of every drawing context the engine creates.
    void setSurfaceFormat(SurfaceFormat format) { surface_ = format; }
    SurfaceFormat surfaceFormat() const { return surface_; }
    // The on-screen frame statistics (the engine draws none: the switch is kept as the game sets it).
    void showFrameStats(bool on) { displayStats_ = on; }
    bool frameStatsShown() const { return displayStats_; }
    void setFrameInterval(double seconds) { interval_ = seconds; }
    double frameInterval() const { return interval_; }
    // In design points once the design resolution is set.
    Size windowSize() const;
    Size visibleSize() const { return windowSize(); }
    // Window pixels (origin top left) to design points.
    Point viewToDesign(Point viewPoint) const;

    void startWith(Scene* scene);
    void switchTo(Scene* scene);
    void switchTo(Scene* scene, TransitionKind kind, double duration);
    Scene* currentScene() const { return running_; }
    // The scene that entered last (the incoming scene of a running transition).
    Scene* enteredScene() const;
    bool inTransition() const { return transition_.kind != TransitionKind::None; }
    TransitionKind transitionKind() const { return transition_.kind; }
    // 0..1 through the running transition.
    double transitionProgress() const;
    Scene* outgoingScene() const { return transition_.outgoing; }

    void pause();
    void resume();
    bool paused() const { return paused_; }
    void end();
    bool ended() const { return ended_; }

    // One frame of the loop; `input` runs as step 1.
    void stepFrame(const std::function<void()>& input = {});
    // Step (4) of every frame: what delivers the finished HTTP replies.
    void setDeliverReplies(std::function<void()> deliver) { deliverReplies_ = std::move(deliver); }
    uint64_t frames() const { return frames_; }
    // The director's clock: stands still while paused.
    double directorTime() const { return directorTime_; }
    // The run clock: advances by the interval at every frame.
    double runTime() const { return runTime_; }

private:
    struct Transition {
        TransitionKind kind = TransitionKind::None;
        double duration = 0;
        double elapsed = 0;
        Scene* outgoing = nullptr;
    };
    struct Pending {
        Scene* scene = nullptr;
        TransitionKind kind = TransitionKind::None;
        double duration = 0;
    };
    void carryOutPendingScene();
    void finishTransition();
    void enter(Scene* scene);

    Engine& engine_;
    std::function<void()> deliverReplies_;
    std::unique_ptr<View> view_;
    SurfaceFormat surface_;
    Scene* running_ = nullptr;
    Transition transition_;
    std::vector<Pending> pending_;
    double interval_ = 1.0 / 60;
    double directorTime_ = 0;
    double runTime_ = 0;
    uint64_t frames_ = 0;
    bool displayStats_ = false;
    bool paused_ = false;
    bool ended_ = false;
};

}  // namespace eng
