// The director: runs and replaces scenes, owns the frame loop and its two clocks.
//
// One frame, in order: (1) the input queued for it, (2) actions and particles, (3) due timers,
// (4) finished HTTP replies, (5) a pending scene change, (6) the release pool, (7) drawing.
// A replace asked for during a frame happens at its end; of several the last wins and the others are
// destroyed without entering. The incoming scene enters when its transition starts; the outgoing one stops
// its timers at the request, and exits and is destroyed when the transition ends.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/geometry.h"

namespace eng {

class Scene;
class View;
class Renderer;

enum class TransitionKind {
    None,
    Fade,  // through black
    CrossFade,
    FadeDownTiles,  // the outgoing scene's tiles fade out from the top to the bottom
    ProgressInOut,  // the new scene grows from the centre
    ProgressOutIn,  // the old scene shrinks to the centre
    RadialCW,       // clockwise radial wipe
};

class Director {
public:
    static Director& instance();
    static Director* getInstance() { return &instance(); }

    View* getOpenGLView() const { return view_; }
    void setOpenGLView(View* view);
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    // In design points once the design resolution is set.
    Size getWinSize() const;
    Size getVisibleSize() const { return getWinSize(); }
    Vec2 getVisibleOrigin() const { return {}; }
    // Window pixels (origin top left) to design points.
    Vec2 convertToGL(Vec2 viewPoint) const;

    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void replaceScene(Scene* scene, TransitionKind kind, double duration);
    Scene* getRunningScene() const { return running_; }
    // The scene that entered last (the incoming scene of a running transition).
    Scene* getEnteredScene() const;
    bool isInTransition() const { return transition_.kind != TransitionKind::None; }
    TransitionKind transitionKind() const { return transition_.kind; }
    // 0..1 through the running transition.
    double transitionProgress() const;
    Scene* outgoingScene() const { return transition_.outgoing; }

    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    void end();
    bool isEnded() const { return ended_; }

    // One frame of the loop; `input` runs as step 1.
    void mainLoop(const std::function<void()>& input = {});
    uint64_t frames() const { return frames_; }
    // The director's clock: stands still while paused.
    double directorTime() const { return directorTime_; }
    // The run clock: advances by the interval at every frame.
    double runTime() const { return runTime_; }
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }

    // Tears everything down for a new boot (tests boot many times in one process).
    void reset();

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

    View* view_ = nullptr;
    Scene* running_ = nullptr;
    Transition transition_;
    std::vector<Pending> pending_;
    Renderer* renderer_ = nullptr;
    double interval_ = 1.0 / 60;
    double directorTime_ = 0;
    double runTime_ = 0;
    uint64_t frames_ = 0;
    bool displayStats_ = false;
    bool paused_ = false;
    bool ended_ = false;
};

}  // namespace eng
