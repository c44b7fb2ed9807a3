// Particle effects: emission, the per-frame simulation and the descriptions read from files.
#include "engine/particles/particle_effect.h"

#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include "engine/assets/pictures.h"
#include "engine/base/log.h"
#include "engine/base/random.h"

namespace eng {

namespace {

constexpr const char* kTag = "particle";
// A description file larger than this is not one.
constexpr std::streamoff kMaxFileSize = 4 << 20;

// Uniform in [-1, 1), from the effects' own random stream.
double spread(Random& random) {
    // Each call uses up one number of the stream, so how often and in which order the callers draw
    // decides what later particles look like. A draw of 0 gives -1, and 2147483648 gives 0.
    return random.next() / 4294967296.0 * 2 - 1;
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

ColourF varied(Random& random, const ColourF& c, const ColourF& var) {
    ColourF out;
    out.r = clamp01(c.r + var.r * spread(random));
    out.g = clamp01(c.g + var.g * spread(random));
    out.b = clamp01(c.b + var.b * spread(random));
    out.a = clamp01(c.a + var.a * spread(random));
    return out;
}

const ParticleDescription& emptyDescription() {
    static const ParticleDescription empty;
    return empty;
}

}  // namespace

// --- creation ---------------------------------------------------------------------------------------

ParticleEffect* newParticleEffect(Engine& engine, const std::string& plist) {
    return makeNode<ParticleEffect>(engine, engine.particles().get(plist));
}

// Works on a copy, so later changes to the caller's object do not reach the effect. The capacity
// is clamped because this description need not have come through the parser; the emission rate is
// taken as given.
ParticleEffect* newParticleEffect(Engine& engine, const ParticleDescription& description) {
    auto d = std::make_shared<ParticleDescription>(description);
    d->maxParticles = std::clamp(d->maxParticles, 0, kMaxParticlesLimit);
    return makeNode<ParticleEffect>(engine, std::shared_ptr<const ParticleDescription>(std::move(d)));
}

bool ParticleEffect::init(std::shared_ptr<const ParticleDescription> description) {
    description_ = std::move(description);
    if (!description_) return true;  // an empty effect, finished from the start
    const ParticleDescription& d = *description_;
    if (!d.textureFileName.empty()) picture_ = engine().pictures().get(d.textureFileName);
    positionType_ = d.positionType;
    particles_.reserve(static_cast<size_t>(d.maxParticles));
    // tick() divides by the rate, so a rate that is zero, negative, infinite or NaN means no
    // emission.
    emitting_ = d.maxParticles > 0 && d.emissionRate > 0 && std::isfinite(d.emissionRate);
    return true;
}

const ParticleDescription& ParticleEffect::description() const {
    return description_ ? *description_ : emptyDescription();
}

// --- control ----------------------------------------------------------------------------------------

void ParticleEffect::didEnter() {
    Node::didEnter();
    if (isFinished()) {
        finished();
    } else {
        setTicking(true);
    }
}

// Particles already out live on, and tick() keeps moving them until they are gone. The time saved
// up towards the next particle is dropped.
void ParticleEffect::stopEmitting() {
    emitting_ = false;
    emitCounter_ = 0;
}

void ParticleEffect::restart() {
    const ParticleDescription& d = description();
    particles_.clear();
    elapsed_ = 0;
    emitCounter_ = 0;
    emitting_ = d.maxParticles > 0 && d.emissionRate > 0 && std::isfinite(d.emissionRate);
    if (emitting_) {
        // finished() may have queued a removal and switched ticking off; both must be undone for
        // the new run.
        cancel(&ParticleEffect::removeWhenFinished);
        setTicking(true);
    }
}

void ParticleEffect::setRemoveWhenDone(bool on) {
    autoRemove_ = on;
    // An effect that finished earlier no longer ticks and would not notice the new setting. One
    // that is not live yet is dealt with in didEnter().
    if (on && isLive() && isFinished()) finished();
}

void ParticleEffect::finished() {
    setTicking(false);
    // Leaving the parent from inside the frame's tick is put off to a timer of the next frame.
    if (autoRemove_ && isLive()) callAfter(0, &ParticleEffect::removeWhenFinished);
}

void ParticleEffect::removeWhenFinished(float) {
    // Asked again because the timer runs later: meanwhile the effect may have been restarted or
    // the removal called off.
    if (autoRemove_ && isFinished()) detach();
}

// --- simulation -------------------------------------------------------------------------------------

Point ParticleEffect::origin() const {
    // Where a particle is born, in the space its position type lives in: world for Free, parent
    // for Relative, the node itself for Grouped. emitOne() stores it once, so Free and Relative
    // particles stay behind when the effect moves.
    switch (positionType_) {
        case PositionType::Free:
            return toWorld().apply({});
        case PositionType::Relative:
            return toParent().apply({});
        case PositionType::Grouped:
            break;
    }
    return {};
}

Transform ParticleEffect::particleSpaceToNode() const {
    // The way back from the space origin() uses, so the two switches must agree for each type. If
    // an unrotated, unscaled Free effect moves 10 to the right, its older particles come out 10
    // further left in node coordinates and so keep their place in the world.
    switch (positionType_) {
        case PositionType::Free:
            return fromWorld();
        case PositionType::Relative:
            return toParent().inverse();
        case PositionType::Grouped:
            break;
    }
    return {};
}

Point ParticleEffect::particlePosition(size_t i) const {
    if (i >= particles_.size()) return {};
    const Particle& p = particles_[i];
    return particleSpaceToNode().apply(p.start + p.pos);
}

void ParticleEffect::emitOne(const ParticleDescription& d) {
    // Never beyond the capacity reserved at creation: emission allocates nothing.
    if (particles_.size() >= static_cast<size_t>(d.maxParticles)) return;
    Random& random = engine().effectRandom();
    Particle& p = particles_.emplace_back();
    // A large variance can bring the life to 0: 1 + 2 * -0.9 is raised from -0.8 to 0. tick()
    // removes such a particle in the frame that made it.
    p.timeToLive = std::max(0.0, d.life + d.lifeVar * spread(random));
    p.pos = {d.sourcePositionVar.x * spread(random), d.sourcePositionVar.y * spread(random)};
    p.start = origin();

    p.color = varied(random, d.startColor, d.startColorVar);
    ColourF end = varied(random, d.endColor, d.endColorVar);

    double startSize = std::max(0.0, d.startSize + d.startSizeVar * spread(random));
    double endSize = startSize;
    if (d.endSize != -1) endSize = std::max(0.0, d.endSize + d.endSizeVar * spread(random));

    double startSpin = d.startSpin + d.startSpinVar * spread(random);
    double endSpin = d.endSpin + d.endSpinVar * spread(random);

    p.size = startSize;
    p.rotation = startSpin;
    // The changes per second reach the end values as the life runs out: size 10 to 30 over 2
    // seconds grows by 10 a second. A life of 0 would divide by zero.
    if (p.timeToLive > 0) {
        double inv = 1 / p.timeToLive;
        p.deltaColor = {(end.r - p.color.r) * inv, (end.g - p.color.g) * inv, (end.b - p.color.b) * inv,
                        (end.a - p.color.a) * inv};
        p.deltaSize = (endSize - startSize) * inv;
        p.deltaRotation = (endSpin - startSpin) * inv;
    }

    double a = radians(d.angle + d.angleVar * spread(random));
    if (d.emitterType == EmitterType::Gravity) {
        double speed = d.speed + d.speedVar * spread(random);
        p.dir = Point{std::cos(a), std::sin(a)} * speed;
        p.radialAccel = d.radialAccel + d.radialAccelVar * spread(random);
        p.tangentialAccel = d.tangentialAccel + d.tangentialAccelVar * spread(random);
    } else {
        double startRadius = d.maxRadius + d.maxRadiusVar * spread(random);
        double endRadius = d.minRadius + d.minRadiusVar * spread(random);
        p.radius = startRadius;
        p.deltaRadius = p.timeToLive > 0 ? (endRadius - startRadius) / p.timeToLive : 0;
        p.angle = a;
        // Holds radians per second despite its name, to match `angle`, to which tick() adds it.
        p.degreesPerSecond = radians(d.rotatePerSecond + d.rotatePerSecondVar * spread(random));
        // Replaces the offset drawn from sourcePositionVar above. The minus signs put angle 0 to
        // the left: radius 100 starts at (-100, 0).
        p.pos = {-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius};
    }
}

void ParticleEffect::tick(double dt) {
    if (!(dt >= 0) || !std::isfinite(dt)) return;
    const ParticleDescription& d = description();

    if (emitting_) {
        double interval = 1 / d.emissionRate;
        size_t capacity = static_cast<size_t>(d.maxParticles);
        // Time does not add up while the effect is full; otherwise freed slots would be refilled
        // in a burst.
        if (particles_.size() < capacity) emitCounter_ += dt;
        // At 50 a second the interval is 0.02: a frame of 0.05 emits two and carries 0.01 over to
        // the next.
        while (particles_.size() < capacity && emitCounter_ >= interval) {
            emitOne(d);
            emitCounter_ -= interval;
        }
        elapsed_ += dt;
        // Tested after emitting, so the frame that passes the end still emits for its whole
        // length. With a negative duration, emission goes on until stopEmitting() is called from
        // elsewhere.
        if (d.duration >= 0 && elapsed_ > d.duration) stopEmitting();
    }

    // Gravity alone pulls a particle without radial or tangential acceleration: the sum below comes to
    // exactly the gravity then (each zero term adds nothing, as long as the particle is somewhere finite,
    // and a gravity of -0 would come out +0, so it takes the long way), and the hypot is not needed.
    const bool gravityAsItIs =
        !(d.gravity.x == 0 && std::signbit(d.gravity.x)) && !(d.gravity.y == 0 && std::signbit(d.gravity.y));
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // Dead: the last particle takes its slot.
            p = particles_.back();
            particles_.pop_back();
            // i stays put, so the particle moved here gets its own step in this frame. Removal
            // changes the order, so an index does not identify a particle across frames.
            continue;
        }
        if (d.emitterType == EmitterType::Gravity && gravityAsItIs && p.radialAccel == 0 &&
            p.tangentialAccel == 0 && std::isfinite(p.pos.x) && std::isfinite(p.pos.y)) {
            // Velocity first, then position with the new velocity, as in the general branch; both
            // must keep this order to give the same path.
            p.dir += d.gravity * dt;
            p.pos += p.dir * dt;
        } else if (d.emitterType == EmitterType::Gravity) {
            Point radial;
            double length = std::hypot(p.pos.x, p.pos.y);
            if (length > 0) radial = p.pos * (1 / length);
            // The outward direction turned a quarter counterclockwise: (1, 0) gives (0, 1). At
            // length 0 both directions stay zero and gravity acts alone.
            Point tangential{-radial.y, radial.x};
            Point accel = radial * p.radialAccel + tangential * p.tangentialAccel + d.gravity;
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = {-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius};
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    if (isFinished()) finished();
}

void ParticleEffect::draw(Renderer& renderer, const Transform& world) const {
    renderer.drawParticles(*this, world);
}

// --- descriptions by file ---------------------------------------------------------------------------

ParticleLibrary::ParticleLibrary(Engine& engine) : engine_(engine) {}

void ParticleLibrary::clear() {
    // Effects hold their description through a shared_ptr, so those already made keep theirs; the
    // next get() reads the file again.
    entries_.clear();
}

std::shared_ptr<const ParticleDescription> ParticleLibrary::get(const std::string& name) {
    const std::vector<std::string>& folders = engine_.pictures().folders();
    // With other folders the same name may lead to another file, so what was read before is
    // dropped, failures included.
    if (folders != folders_) {
        entries_.clear();
        folders_ = folders;
    }
    auto found = entries_.find(name);
    // May be null: a failed file is remembered too, so it is neither read nor logged again while
    // the entry stays.
    if (found != entries_.end()) return found->second;

    std::shared_ptr<const ParticleDescription> result;
    std::string path = engine_.pictures().findFile(name);
    if (path.empty()) {
        logAt(kLogWarn, kTag, "particle description %s not found", name.c_str());
    } else {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
        if (size < 0) {
            logAt(kLogWarn, kTag, "particle description %s cannot be read", name.c_str());
        } else if (size > kMaxFileSize) {
            logAt(kLogWarn, kTag, "particle description %s is too large: %lld bytes (at most %lld)",
                  name.c_str(), static_cast<long long>(size), static_cast<long long>(kMaxFileSize));
        } else {
            std::string bytes(static_cast<size_t>(size), '\0');
            in.seekg(0);
            in.read(bytes.data(), size);
            if (!in) {
                logAt(kLogWarn, kTag, "particle description %s cannot be read", name.c_str());
            } else {
                auto d = std::make_shared<ParticleDescription>();
                std::string error;
                bool ok = parseParticleDescription(bytes.data(), bytes.size(), *d, &error);
                if (!ok) {
                    logAt(kLogWarn, kTag, "particle description %s is not a plist: %s", name.c_str(),
                          error.c_str());
                } else {
                    // Problems with single values do not discard the description; it is used with
                    // defaults or clamped values in their place.
                    if (!error.empty()) {
                        logAt(kLogWarn, kTag, "particle description %s: %s", name.c_str(), error.c_str());
                    }
                    result = std::move(d);
                }
            }
        }
    }
    entries_.emplace(name, result);
    return result;
}

}  // namespace eng
