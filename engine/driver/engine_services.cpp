// The engine put together: its services built in order with the engine running, wired to each other, and
// taken down in the reverse order. It includes every service, so it stands above them all.
#include "engine/engine.h"

#include <cassert>

#include "engine/actions/action.h"
#include "engine/assets/picture_codec.h"
#include "engine/audio/audio.h"
#include "engine/base/event_record.h"
#include "engine/base/random.h"
#include "engine/input/input_router.h"
#include "engine/net/http.h"
#include "engine/particles/particle_effect.h"
#include "engine/render/software_renderer.h"
#include "engine/scene/counted.h"
#include "engine/scene/director.h"
#include "engine/scene/timers.h"
#include "engine/store/store.h"

namespace eng {
namespace {
// The random stream of the particle effects.
constexpr uint32_t kEffectStream = 0x70617274;
}  // namespace

Engine::Engine(Settings settings, PlatformDrivers drivers) : settings_(std::move(settings)) {
    // Services are built with this engine running, so that what they log goes to its record.
    previous_ = makeRunning(this);
    record_ = std::make_unique<EventRecord>();
    random_ = std::make_unique<Random>(settings_.seed);
    effectRandom_ = std::make_unique<Random>(settings_.seed, kEffectStream);
    store_ = std::make_unique<Store>(*this, std::move(drivers.storeKeeping));
    audio_ = std::make_unique<Audio>(*this);
    pictureCodec_ = std::move(drivers.pictures);
    assert(pictureCodec_ && "an engine needs a picture codec");
    pictures_ = std::make_unique<Pictures>();
    particles_ = std::make_unique<ParticleLibrary>(*this);
    timers_ = std::make_unique<Timers>();
    actions_ = std::make_unique<ActionRunner>();
    input_ = std::make_unique<InputRouter>(*this);
    nursery_ = std::make_unique<Nursery>();
    http_ = std::make_unique<Http>(*this, std::move(drivers.http));
    director_ = std::make_unique<Director>(*this);
    // The scenes know no network: the director is handed the frame's step that delivers the replies.
    director_->setDeliverReplies([http = http_.get()] { http->deliverReplies(); });
    if (drivers.audio) audio_->setBackend(std::move(drivers.audio));
}

Engine::~Engine() {
    Engine* const outer = makeRunning(this);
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
    pictureCodec_.reset();
    audio_.reset();
    store_.reset();
    random_.reset();
    record_.reset();
    makeRunning(outer);
    unlinkFromRunningChain();
}

double Engine::Log::logTime() const {
    return engine_.director().runTime();
}

SoftwareRenderer& Engine::offscreen() {
    if (!offscreen_) offscreen_ = std::make_unique<SoftwareRenderer>(*this);
    return *offscreen_;
}

}  // namespace eng
