/*
 * Runs an engine without a window, frame by frame, for a caller that scripts the input and reads
 * back the events. The input calls only queue entries stamped with a frame number; stepping runs
 * the director's frame, whose input step calls deliver, which plays what is due and keeps the
 * rest. Touches pass through the same delivery function whatever queued them, and leave their
 * design points behind for later cancels. Nothing moves until a step or advance call is made, and
 * none has effect once the director has ended.
 */
#include "engine/driver/headless_driver.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "engine/assets/pictures.h"
#include "engine/audio/audio.h"
#include "engine/base/build_folder.h"
#include "engine/engine.h"
#include "engine/host/application.h"
#include "engine/host/library_hook.h"
#include "engine/input/input_delivery.h"
#include "engine/input/input_router.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/view.h"
#include "engine/store/store.h"

namespace eng {
namespace {
// Slack for a run clock that is a sum of rounded steps: it may stand a hair below the target, and
// without this advanceTo would run one frame too many.
constexpr double kTimeEpsilon = 1e-9;

// Two kinds are settled only at delivery: kCancelAtLast takes the last touch point then, and kDrag
// is spread over several frames.
enum Kind { kDown, kMove, kUp, kCancel, kCancelAtLast, kKey, kBackground, kForeground, kDrag };

std::string makeTempDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "panipuri-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's, so pattern holds the path afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary data folder");
    return pattern;
}
}  // namespace

Driver::Driver(Settings settings, Application* app)
    : Driver(std::make_unique<Engine>(std::move(settings)), app) {}

// The order matters: the folders are settled in the engine's own settings first, then the store is
// opened, and only then is the application called.
Driver::Driver(std::unique_ptr<Engine> engine, Application* app) : engine_(std::move(engine)) {
    Settings& s = engine_->settings();
    if (s.dataDir.empty()) {
        s.dataDir = makeTempDataDir();
        s.dataDirGoesWithRun = true;
        ownsDataDir_ = true;
    }
    if (s.assetsDir.empty()) {
        const std::string build = buildFolder();
        if (!build.empty()) s.assetsDir = build + "/assets";
    }
    dataDir_ = s.dataDir;
    engine_->pictures().setFolders({s.assetsDir});
    engine_->store().open(s.dataDir);

    runLibraryLoadHookOnce();
    if (!app) app = loadedApplication();
    if (!app)
        throw std::runtime_error("no application object: the game library's load hook did not create one");
    engine_->setApplication(app);
    app->chooseSurface(*engine_);
    app->launched(*engine_);
}

Driver::~Driver() {
    // The engine goes before its folder, so the store is closed down while its files still exist.
    // Errors of the removal are dropped, as a destructor must not throw.
    engine_.reset();
    if (ownsDataDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

double Driver::time() const {
    return engine_->director().runTime();
}

void Driver::step(int frames) {
    for (int i = 0; i < frames && !ended(); ++i)
        engine_->director().stepFrame([this] { deliver(); });
}

void Driver::stepWith(const std::function<void()>& extraInput) {
    if (ended()) return;
    // The extra input runs after the queued input of the same frame.
    engine_->director().stepFrame([&] {
        deliver();
        if (extraInput) extraInput();
    });
}

void Driver::advance(double seconds) {
    advanceTo(time() + seconds);
}

void Driver::advanceTo(double t) {
    while (!ended() && time() + kTimeEpsilon < t)
        step();
}

void Driver::queue(Queued q) {
    queue_.push_back(q);
}

// The input due in the frame now running, in the order it was queued.
void Driver::deliver() {
    const uint64_t frame = engine_->director().frames();
    size_t kept = 0;
    for (size_t i = 0; i < queue_.size(); ++i) {
        // A copy, since kept entries are moved down over the slots already read; kept never passes
        // i, so no unread entry is overwritten.
        Queued q = queue_[i];
        if (q.frame > frame) {
            queue_[kept++] = q;
            continue;
        }
        if (q.kind == kDrag) {
            // Its down in its first frame, then a move a frame, the last one at its end with its up.
            for (; q.done <= q.moves && q.frame + q.done <= frame; ++q.done) {
                if (q.done == 0) {
                    deliverTouch(kDown, q.point);
                    continue;
                }
                const double f = static_cast<double>(q.done) / static_cast<double>(q.moves);
                deliverTouch(kMove,
                             {q.point.x + (q.to.x - q.point.x) * f, q.point.y + (q.to.y - q.point.y) * f});
                if (q.done == q.moves) deliverTouch(kUp, q.to);
            }
            if (q.done <= q.moves) queue_[kept++] = q;
        } else if (q.kind == kKey) {
            deliverKey(*engine_, q.code);
        } else if (q.kind == kBackground) {
            background();
        } else if (q.kind == kForeground) {
            foreground();
        } else {
            deliverTouch(q.kind, q.kind == kCancelAtLast ? touchLast_ : q.point);
        }
    }
    queue_.resize(kept);
}

// A touch travels the window's path: design point -> window pixel -> design point through the drawing view.
void Driver::deliverTouch(int kind, Point point) {
    Director& director = engine_->director();
    // Without a view the y axis is flipped against a height of 768: (100, 200) becomes (100, 568).
    const Point pixel = director.view() ? director.view()->toPixels(point) : Point(point.x, 768 - point.y);
    const TouchPhase phase = kind == kDown   ? TouchPhase::Began
                             : kind == kMove ? TouchPhase::Moved
                             : kind == kUp   ? TouchPhase::Ended
                                             : TouchPhase::Cancelled;
    Point design;
    eng::deliverTouch(*engine_, phase, pixel, &design);
    // Touches made while the director is paused leave the remembered points alone.
    if (kind == kDown && !director.paused()) touchStart_ = design;
    if ((kind == kDown || kind == kMove) && !director.paused()) touchLast_ = design;
}

uint64_t Driver::nextFrame() const {
    return engine_->director().frames() + 1;
}

void Driver::down(double x, double y) {
    queue({nextFrame(), kDown, {x, y}, 0});
}
void Driver::move(double x, double y) {
    queue({nextFrame(), kMove, {x, y}, 0});
}
void Driver::up(double x, double y) {
    queue({nextFrame(), kUp, {x, y}, 0});
}
void Driver::cancel() {
    // The start point is read now, at queueing, not when the cancel is delivered.
    queue({nextFrame(), kCancel, touchStart_, 0});
}
void Driver::cancelAtLastPosition() {
    queue({nextFrame(), kCancelAtLast, {}, 0});
}
void Driver::key(int code) {
    queue({nextFrame(), kKey, {}, code});
}

void Driver::tap(double x, double y) {
    queue({nextFrame(), kDown, {x, y}, 0});
    // The up comes a frame after the down, so the game sees the touch held across a frame.
    queue({nextFrame() + 1, kUp, {x, y}, 0});
}

void Driver::drag(double x1, double y1, double x2, double y2, double seconds) {
    const double frames = std::round(seconds / engine_->director().frameInterval());
    // At least one move; a length no run reaches (or not a number) is held at a year of frames.
    constexpr double kMostFrames = 60.0 * 3600 * 24 * 365;
    // At 60 frames a second, 0.05 seconds gives 3 moves. The cap comes before the cast, since a
    // double too big for the integer type would be undefined; a NaN fails the comparison and gives
    // 1 move.
    const uint64_t moves = frames >= 1 ? static_cast<uint64_t>(std::min(frames, kMostFrames)) : 1;
    Queued q{nextFrame(), kDrag, {x1, y1}, 0};
    q.to = {x2, y2};
    q.moves = moves;
    queue(q);
}

// Acts at once, outside any frame; queueBackground does the same in its turn among the queued
// input.
void Driver::background() {
    if (Application* app = engine_->application()) app->wentToBackground(*engine_);
}

void Driver::foreground() {
    if (Application* app = engine_->application()) app->cameToForeground(*engine_);
}

void Driver::queueBackground() {
    queue({nextFrame(), kBackground, {}, 0});
}

void Driver::queueForeground() {
    queue({nextFrame(), kForeground, {}, 0});
}

Scene* Driver::runningScene() const {
    return engine_->director().currentScene();
}

std::string Driver::sceneName() const {
    Scene* s = engine_->director().enteredScene();
    return s ? s->typeName() : "";
}

bool Driver::ended() const {
    return engine_->director().ended();
}

const std::vector<RecordedEvent>& Driver::events() const {
    return engine_->record().events();
}

std::vector<std::string> Driver::logLines() const {
    std::vector<std::string> out;
    for (const auto& e : events())
        if (e.kind == EventKind::Log) out.push_back(e.text);
    return out;
}

bool Driver::logged(const std::string& text) const {
    return countLogged(text) > 0;
}

// Compares whole lines, so a line the log shortened matches only in its shortened form.
int Driver::countLogged(const std::string& text) const {
    int n = 0;
    for (const auto& e : events())
        if (e.kind == EventKind::Log && e.text == text) ++n;
    return n;
}

}  // namespace eng
