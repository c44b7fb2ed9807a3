/*
 * Runs an engine frame by frame on scripted input and reads back what its record kept. Calls such
 * as down, drag or key only queue entries stamped with a frame number. Stepping has the director
 * call deliver inside the frame, which hands over the entries that are due and keeps the rest.
 * Input therefore takes effect only once a later step runs, and after the director has ended the
 * stepping calls do nothing.
 */
#include "engine/platform/headless_driver.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "engine/audio/audio.h"
#include "engine/engine.h"
#include "engine/input/input_delivery.h"
#include "engine/input/input_router.h"
#include "engine/platform/application.h"
#include "engine/platform/build_folder.h"
#include "engine/platform/library_hook.h"
#include "engine/render/picture.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/view.h"
#include "engine/store/store.h"

namespace eng {
namespace {
// Slack for rounding in the run time: a clock at 0.9999999999 counts as having reached 1, where a
// bare comparison would make advanceTo run one frame too many.
constexpr double kTimeEpsilon = 1e-9;

enum Kind { kDown, kMove, kUp, kCancel, kCancelAtLast, kKey, kBackground, kForeground };

std::string makeTempDataDir() {
    // mkdtemp overwrites the X's in place, so it needs a writable string, which afterwards names
    // the folder it made.
    std::string pattern = (std::filesystem::temp_directory_path() / "panipuri-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary data folder");
    return pattern;
}
}  // namespace

Driver::Driver(Settings settings, Application* app)
    : Driver(std::make_unique<Engine>(std::move(settings)), app) {}

Driver::Driver(std::unique_ptr<Engine> engine, Application* app) : engine_(std::move(engine)) {
    Settings& s = engine_->settings();
    if (s.dataDir.empty()) {
        s.dataDir = makeTempDataDir();
        ownsDataDir_ = true;
    }
    if (s.assetsDir.empty()) {
        const std::string build = buildFolder();
        if (!build.empty()) s.assetsDir = build + "/assets";
    }
    // Copied because the destructor needs the path after the engine and its settings are gone.
    dataDir_ = s.dataDir;
    engine_->pictures().setFolders({s.assetsDir});
    engine_->store().open(s.dataDir);

    // The hook runs even when the caller passes an application, which then wins over the one the
    // hook left.
    runLibraryLoadHookOnce();
    if (!app) app = loadedApplication();
    if (!app)
        throw std::runtime_error("no application object: the game library's load hook did not create one");
    engine_->setApplication(app);
    app->chooseSurface(*engine_);
    app->launched(*engine_);
}

Driver::~Driver() {
    // The engine goes first, while its data folder still exists; a folder given by the caller is
    // left in place.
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
    engine_->director().stepFrame([&] {
        deliver();
        if (extraInput) extraInput();
    });
}

void Driver::advance(double seconds) {
    advanceTo(time() + seconds);
}

void Driver::advanceTo(double t) {
    // Runs whole frames only, so the clock may stop a little past t.
    while (!ended() && time() + kTimeEpsilon < t)
        step();
}

void Driver::queue(Queued q) {
    queue_.push_back(q);
}

// The input due in the frame now running; a touch travels the window's path: design point -> window pixel ->
// design point through the drawing view.
void Driver::deliver() {
    const uint64_t frame = engine_->director().frames();
    size_t kept = 0;
    for (size_t i = 0; i < queue_.size(); ++i) {
        // A copy, with the size read again each round, because a handler may queue more input and
        // so move the vector's storage.
        Queued q = queue_[i];
        if (q.frame > frame) {
            // Entries not yet due slide to the front in their old order: frames 5, 7, 5, 8 at
            // frame 5 leave 7, 8.
            queue_[kept++] = q;
            continue;
        }
        Director& director = engine_->director();
        if (q.kind == kKey) {
            deliverKey(*engine_, q.code);
        } else if (q.kind == kBackground) {
            background();
        } else if (q.kind == kForeground) {
            foreground();
        } else {
            // Looked up on delivery, so moves queued ahead of this cancel have already updated it.
            if (q.kind == kCancelAtLast) q.point = touchLast_;
            // Without a view, y is flipped within a height of 768: y 68 becomes pixel 700.
            const Point pixel =
                director.view() ? director.view()->toPixels(q.point) : Point(q.point.x, 768 - q.point.y);
            const TouchPhase phase = q.kind == kDown   ? TouchPhase::Began
                                     : q.kind == kMove ? TouchPhase::Moved
                                     : q.kind == kUp   ? TouchPhase::Ended
                                                       : TouchPhase::Cancelled;
            Point design;
            deliverTouch(*engine_, phase, pixel, &design);
            // Touches delivered while the director is paused leave both remembered points as they
            // were.
            if (q.kind == kDown && !director.paused()) touchStart_ = design;
            if ((q.kind == kDown || q.kind == kMove) && !director.paused()) touchLast_ = design;
        }
    }
    queue_.resize(kept);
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
    // The point is read when queued, so it is the start of the last touch already delivered, not
    // of a down still waiting.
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
    queue({nextFrame() + 1, kUp, {x, y}, 0});
}

void Driver::drag(double x1, double y1, double x2, double y2, double seconds) {
    const uint64_t start = nextFrame();
    const double interval = engine_->director().frameInterval();
    // At least one move, even for a zero duration; 0.5 seconds at an interval of 1/60 gives 30.
    const int n = std::max(1, static_cast<int>(std::lround(seconds / interval)));
    queue({start, kDown, {x1, y1}, 0});
    for (int i = 1; i <= n; ++i) {
        const double f = static_cast<double>(i) / n;
        queue({start + i, kMove, {x1 + (x2 - x1) * f, y1 + (y2 - y1) * f}, 0});
    }
    // Shares the last move's frame but is queued after it, so the touch reaches the end point
    // before it lifts.
    queue({start + n, kUp, {x2, y2}, 0});
}

// Acts at once, between frames when called directly; queueBackground gets here from inside a
// frame.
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

int Driver::countLogged(const std::string& text) const {
    int n = 0;
    // Matches the whole text, whatever the line's tag or priority.
    for (const auto& e : events())
        if (e.kind == EventKind::Log && e.text == text) ++n;
    return n;
}

}  // namespace eng
