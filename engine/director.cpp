/*
 * Drives the game one frame at a time and carries scenes from request to destruction. A requested
 * scene is retained and queued, becomes the running one near the end of a frame, and is released
 * once it has been replaced. During a timed transition two scenes are alive: the incoming one is
 * already running while the outgoing one waits in the transition for its exit. Input events stay
 * blocked for that whole time.
 */
#include "engine/director.h"

#include <algorithm>

#include "engine/action.h"
#include "engine/audio.h"
#include "engine/event_dispatcher.h"
#include "engine/event_record.h"
#include "engine/http.h"
#include "engine/layer.h"
#include "engine/renderer.h"
#include "engine/scheduler.h"
#include "engine/view.h"

namespace eng {
namespace {
// Elapsed time is a sum of rounded intervals and may land just under the duration; without this
// slack such a transition would last one frame longer.
constexpr double kTimeEpsilon = 1e-9;
}

Director& Director::instance() {
    static Director director;
    return director;
}

void Director::setOpenGLView(View* view) {
    // The director owns its view and deletes the old one here, so setting the same view again must
    // do nothing or it would keep a deleted pointer.
    if (view == view_) return;
    delete view_;
    view_ = view;
}

Size Director::getWinSize() const {
    return view_ ? view_->getDesignResolutionSize() : Size(1024, 768);
}

Vec2 Director::convertToGL(Vec2 viewPoint) const {
    if (view_) return view_->toDesign(viewPoint);
    // Without a view only the y axis is flipped: at the default height of 768, y = 100 becomes
    // 668.
    return {viewPoint.x, getWinSize().height - viewPoint.y};
}

void Director::enter(Scene* scene) {
    // The scene enters before its event is added, so whatever onEnter itself records comes earlier
    // in the record.
    scene->onEnter();
    RecordedEvent e;
    e.t = runTime_;
    e.kind = EventKind::Scene;
    e.text = scene->className();
    EventRecord::instance().add(std::move(e));
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    running_ = scene;
    enter(scene);
}

void Director::replaceScene(Scene* scene) {
    replaceScene(scene, TransitionKind::None, 0);
}

void Director::replaceScene(Scene* scene, TransitionKind kind, double duration) {
    if (!scene) return;
    if (!running_) {
        runWithScene(scene);
        return;
    }
    // This reference keeps the scene alive when the pool is drained. It passes from the queue to
    // `running_` and then to the transition, and is released at the scene's exit.
    scene->retain();
    pending_.push_back({scene, kind, duration});
    // From now on the scene being replaced runs no timers and takes no replies.
    running_->setLeaving();
}

Scene* Director::getEnteredScene() const {
    return running_;
}

double Director::transitionProgress() const {
    if (transition_.kind == TransitionKind::None) return 0;
    if (transition_.duration <= 0) return 1;
    // Capped because the last step can overshoot: 0.51 s into a 0.5 s transition still gives 1.
    return std::min(1.0, transition_.elapsed / transition_.duration);
}

void Director::pause() {
    paused_ = true;
}
void Director::resume() {
    paused_ = false;
}
void Director::end() {
    ended_ = true;
}

void Director::carryOutPendingScene() {
    // A request made during a transition stays queued until that transition has finished.
    if (pending_.empty() || transition_.kind != TransitionKind::None) return;
    Pending next = pending_.back();
    pending_.pop_back();
    // The earlier requests of the same frame lose: destroyed without ever entering.
    for (const Pending& p : pending_)
        p.scene->release();
    pending_.clear();

    Scene* outgoing = running_;
    running_ = next.scene;
    if (next.kind == TransitionKind::None || next.duration <= 0) {
        // With no transition the old scene exits before the new one enters; in a timed one the
        // order is reversed.
        outgoing->onExit();
        outgoing->release();
        enter(running_);
        return;
    }
    transition_ = {next.kind, next.duration, 0, outgoing};
    EventDispatcher::instance().setBlocked(true);
    enter(running_);
}

void Director::finishTransition() {
    Scene* outgoing = transition_.outgoing;
    // Cleared before the outgoing scene exits, so its onExit already sees no transition running.
    transition_ = Transition{};
    EventDispatcher::instance().setBlocked(false);
    if (outgoing) {
        outgoing->onExit();
        outgoing->release();
    }
}

void Director::mainLoop(const std::function<void()>& input) {
    // Checked only here: a call to end() during a frame lets that frame run through to its
    // drawing.
    if (ended_) return;
    ++frames_;
    // (1) Input, seen at the frame's start time.
    if (input) input();
    // Advances even while paused, unlike the director's clock below, and only after the input has
    // seen the old time.
    runTime_ += interval_;
    if (!paused_) {
        directorTime_ += interval_;
        // (2) Actions, particles and the running transition.
        ActionManager::instance().update(interval_, frames_);
        if (transition_.kind != TransitionKind::None) transition_.elapsed += interval_;
        // (3) Timers. (4) Replies.
        Scheduler::instance().update(interval_, frames_);
        HttpClient::getInstance()->deliverReplies();
        // (5) Scene changes.
        if (transition_.kind != TransitionKind::None &&
            transition_.elapsed + kTimeEpsilon >= transition_.duration)
            finishTransition();
        // Comes after the finish check, so a waiting request can start in the same frame in which
        // the previous transition ends.
        carryOutPendingScene();
    }
    // (6) What was made this frame and never added goes.
    ReleasePool::instance().drain();
    // (7) Drawing.
    if (renderer_ && running_) renderer_->renderFrame();
}

void Director::reset() {
    // Queued scenes never entered, so they are released without onExit; the outgoing and running
    // scenes below have entered and must exit first.
    for (const Pending& p : pending_)
        p.scene->release();
    pending_.clear();
    if (transition_.outgoing) {
        transition_.outgoing->onExit();
        transition_.outgoing->release();
    }
    transition_ = Transition{};
    if (running_) {
        running_->onExit();
        running_->release();
        running_ = nullptr;
    }
    ReleasePool::instance().drain();
    HttpClient::getInstance()->reset();
    Scheduler::instance().clear();
    ActionManager::instance().clear();
    EventDispatcher::instance().clear();
    AudioEngine::getInstance()->reset();
    setOpenGLView(nullptr);
    // The renderer is only forgotten, not deleted, whereas the view above is deleted by its
    // setter.
    renderer_ = nullptr;
    interval_ = 1.0 / 60;
    directorTime_ = 0;
    runTime_ = 0;
    frames_ = 0;
    displayStats_ = false;
    paused_ = false;
    ended_ = false;
}

}  // namespace eng
