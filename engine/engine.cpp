#include "engine/engine.h"

#include "engine/actions/action.h"
#include "engine/audio/audio.h"
#include "engine/input/input_router.h"
#include "engine/net/http.h"
#include "engine/particles/particle_effect.h"
#include "engine/platform/event_record.h"
#include "engine/platform/random.h"
#include "engine/render/picture.h"
#include "engine/render/software_renderer.h"
#include "engine/scene/counted.h"
#include "engine/scene/director.h"
#include "engine/scene/timers.h"
#include "engine/store/store.h"

namespace eng {
namespace {
thread_local Engine* runningEngine = nullptr;
// The random stream of the particle effects.
constexpr uint32_t kEffectStream = 0x70617274;
}  // namespace

Engine::Engine(Settings settings) : settings_(std::move(settings)), previous_(runningEngine) {
    // Services are built with this engine running, so that what they log goes to its record.
    runningEngine = this;
    record_ = std::make_unique<EventRecord>();
    random_ = std::make_unique<Random>(settings_.seed);
    effectRandom_ = std::make_unique<Random>(settings_.seed, kEffectStream);
    store_ = std::make_unique<Store>(*this);
    audio_ = std::make_unique<Audio>(*this);
    pictures_ = std::make_unique<Pictures>();
    particles_ = std::make_unique<ParticleLibrary>(*this);
    timers_ = std::make_unique<Timers>();
    actions_ = std::make_unique<ActionRunner>();
    input_ = std::make_unique<InputRouter>(*this);
    nursery_ = std::make_unique<Nursery>();
    http_ = std::make_unique<Http>(*this);
    director_ = std::make_unique<Director>(*this);
}

Engine::~Engine() {
    Engine* const outer = runningEngine;
    runningEngine = this;
    offscreen_.reset();
    // The scenes go first, with their nodes' timers, actions and listeners; then what they left behind.
    director_.reset();
    nursery_->sweep();
    http_.reset();
    nursery_.reset();
    input_.reset();
    actions_.reset();
    timers_.reset();
    particles_.reset();
    pictures_.reset();
    audio_.reset();
    store_.reset();
    random_.reset();
    record_.reset();
    runningEngine = outer;
    unlinkFromRunningChain();
}

void Engine::unlinkFromRunningChain() {
    // The thread's engines form a chain from the running one through each one's previous; this one leaves
    // it wherever it stands, so that no engine is left running, or next in line, after its end.
    if (runningEngine == this) {
        runningEngine = previous_;
        return;
    }
    for (Engine* e = runningEngine; e; e = e->previous_) {
        if (e->previous_ == this) {
            e->previous_ = previous_;
            return;
        }
    }
}

Engine* Engine::runningOrNull() {
    return runningEngine;
}

SoftwareRenderer& Engine::offscreen() {
    if (!offscreen_) offscreen_ = std::make_unique<SoftwareRenderer>(*this);
    return *offscreen_;
}

}  // namespace eng
