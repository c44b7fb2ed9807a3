#include "engine/scene/director.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "engine/base/event_record.h"
#include "engine/base/log.h"
#include "engine/scene/counted.h"
#include "engine/scene/layer.h"
#include "engine/scene/timers.h"
#include "engine/scene/view.h"

namespace eng {
namespace {
constexpr double kTimeEpsilon = 1e-9;
}

Director::Director(Engine& engine) : engine_(engine) {}

Director::~Director() {
    for (const Pending& p : pending_)
        p.scene->letGo();
    pending_.clear();
    if (transition_.outgoing) {
        transition_.outgoing->willExit();
        transition_.outgoing->letGo();
    }
    if (running_) {
        running_->willExit();
        running_->letGo();
    }
}

void Director::setView(std::unique_ptr<View> view) {
    view_ = std::move(view);
}

Size Director::windowSize() const {
    return view_ ? view_->designSize() : Size(1024, 768);
}

Point Director::viewToDesign(Point viewPoint) const {
    if (view_) return view_->toDesign(viewPoint);
    return {viewPoint.x, windowSize().height - viewPoint.y};
}

void Director::enter(Scene* scene) {
    scene->didEnter();
    RecordedEvent e;
    e.t = runTime_;
    e.kind = EventKind::Scene;
    e.text = scene->typeName();
    engine().record().add(std::move(e));
}

void Director::startWith(Scene* scene) {
    if (!scene) return;
    if (running_) {
        switchTo(scene);
        return;
    }
    scene->keep();
    running_ = scene;
    enter(scene);
}

void Director::switchTo(Scene* scene) {
    switchTo(scene, TransitionKind::None, 0);
}

void Director::switchTo(Scene* scene, TransitionKind kind, double duration) {
    if (!scene) return;
    if (!running_) {
        startWith(scene);
        return;
    }
    // A scene cannot replace itself (it would be leaving for ever, with no timers and no input), nor
    // come back while it is being replaced.
    if (scene == running_ || scene->isLeaving()) {
        logAt(kLogWarn, "director", "%s cannot replace itself", scene->typeName());
        return;
    }
    // The outgoing scene of a transition may finish its animations, but its actions cannot ask for another
    // replace: that would mark the incoming scene as leaving and stop its timers. (Within the frame of the
    // request, before the change, a later request still wins.)
    const Scene* stepping = engine().actions().steppingScene();
    if (stepping && stepping->isLeaving() && stepping != running_) {
        logAt(kLogWarn, "director", "a screen being replaced cannot ask for another replace");
        return;
    }
    scene->keep();
    pending_.push_back({scene, kind, duration});
    // From now on the scene being replaced runs no timers and takes no replies.
    running_->setLeaving();
}

Scene* Director::enteredScene() const {
    return running_;
}

double Director::transitionProgress() const {
    if (transition_.kind == TransitionKind::None) return 0;
    if (transition_.duration <= 0) return 1;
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
    if (pending_.empty() || transition_.kind != TransitionKind::None) return;
    Pending next = pending_.back();
    pending_.pop_back();
    // The earlier requests of the same frame lose: destroyed without ever entering.
    for (const Pending& p : pending_)
        p.scene->letGo();
    pending_.clear();

    Scene* outgoing = running_;
    running_ = next.scene;
    if (next.kind == TransitionKind::None || next.duration <= 0) {
        outgoing->willExit();
        outgoing->letGo();
        enter(running_);
        return;
    }
    transition_ = {next.kind, next.duration, 0, outgoing};
    enter(running_);
}

void Director::finishTransition() {
    Scene* outgoing = transition_.outgoing;
    transition_ = Transition{};
    if (outgoing) {
        outgoing->willExit();
        outgoing->letGo();
    }
}

void Director::stepFrame(const std::function<void()>& input) {
    if (ended_) return;
    ++frames_;
    // (1) Input, seen at the frame's start time.
    if (input) input();
    runTime_ += interval_;
    if (!paused_) {
        directorTime_ += interval_;
        // (2) Actions, particles and the running transition.
        engine().actions().update(interval_, frames_);
        if (transition_.kind != TransitionKind::None) transition_.elapsed += interval_;
        // (3) Timers. (4) Replies.
        engine().timers().update(interval_, frames_);
        if (deliverReplies_) deliverReplies_();
        // (5) Scene changes.
        if (transition_.kind != TransitionKind::None &&
            transition_.elapsed + kTimeEpsilon >= transition_.duration)
            finishTransition();
        carryOutPendingScene();
    }
    // (6) What was made this frame and never added goes.
    engine().nursery().sweep();
}

}  // namespace eng
