// Particle effects from particle-designer plist files (gravity and radius emitters), simulated per frame.
//
// - A description is an Apple XML plist whose top-level <dict> holds <key>/<real>/<integer>/<string>
//   values. A missing key takes its default; a value out of range (a negative count, NaN, a huge number,
//   more than kMaxParticlesLimit particles) is clamped or defaulted. Whatever was wrong with a file is
//   logged once, in one line; a file that is not a plist at all, or is missing, gives an empty effect that
//   has already finished. Nothing in a file can crash the game.
// - Emission rate is maxParticles / particleLifespan; a duration of -1 emits forever.
// - The effect ticks with the actions (step 2 of the frame) while it runs, drawing its variances from the
//   engine's random source, so a run with the same seed is the same. Once emission has ended and the last
//   particle has died it stops ticking: a finished effect costs nothing per frame.
// - Stopping an effect's actions does not stop its emission; stopEmitting does.
// - Position types: free particles live in world space (moving the effect, or what carries it, leaves
//   them where they are); relative particles live in the effect's parent's space (they follow what the
//   effect is attached to, but stay put when the effect itself is re-placed); grouped particles live in
//   the effect's own space (moving the effect moves them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/geometry.h"
#include "engine/scene/node.h"

namespace eng {

struct Picture;

// More particles than this in one effect is taken for a broken file.
inline constexpr int kMaxParticlesLimit = 2000;

enum class EmitterType { Gravity = 0, Radius = 1 };
enum class PositionType { Free = 0, Relative = 1, Grouped = 2 };

// Colour channels 0..1.
struct ColourF {
    double r = 0, g = 0, b = 0, a = 0;
};

struct ParticleDescription {
    EmitterType emitterType = EmitterType::Gravity;
    PositionType positionType = PositionType::Free;
    double duration = -1;  // seconds of emission; negative: forever
    int maxParticles = 0;
    double emissionRate = 0;  // particles per second: maxParticles / life
    double life = 0, lifeVar = 0;
    double angle = 0, angleVar = 0;  // degrees, counter-clockwise from +x
    Point sourcePositionVar;
    double startSize = 0, startSizeVar = 0;
    double endSize = -1, endSizeVar = 0;  // -1: the same as the start size
    double startSpin = 0, startSpinVar = 0;
    double endSpin = 0, endSpinVar = 0;
    ColourF startColor{1, 1, 1, 1}, startColorVar;
    ColourF endColor{1, 1, 1, 1}, endColorVar;
    // Gravity emitters.
    Point gravity;
    double speed = 0, speedVar = 0;
    double radialAccel = 0, radialAccelVar = 0;
    double tangentialAccel = 0, tangentialAccelVar = 0;
    // Radius emitters: particles turn around the source from maxRadius towards minRadius.
    double maxRadius = 0, maxRadiusVar = 0;
    double minRadius = 0, minRadiusVar = 0;
    double rotatePerSecond = 0, rotatePerSecondVar = 0;  // degrees
    // Blend factors as the file gives them (GL constants), for a renderer.
    int blendSource = 770, blendDestination = 771;
    std::string textureFileName;
};

// Reads a description from the bytes of a plist file. Answers false (and leaves `out` at its defaults)
// when the bytes are not a plist with a dict; answers true otherwise, with `out` holding the values read
// and clamped. `error`, when given, receives a one-line account of what was wrong (empty when nothing).
bool parseParticleDescription(const char* data, size_t size, ParticleDescription& out, std::string* error);

// One living particle. Its place is `start + pos` in the space of the effect's position type (the world for
// free, the parent's space for relative, the effect's own space for grouped, where `start` is zero).
struct Particle {
    Point pos;    // offset from where it was born
    Point start;  // where the effect's origin was when it was born
    ColourF color, deltaColor;
    double size = 0, deltaSize = 0;
    double rotation = 0, deltaRotation = 0;  // degrees
    double timeToLive = 0;
    // Gravity emitters.
    Point dir;
    double radialAccel = 0, tangentialAccel = 0;
    // Radius emitters.
    double angle = 0, degreesPerSecond = 0;  // radians, radians per second
    double radius = 0, deltaRadius = 0;
};

class ParticleEffect : public Node {
public:
    // Answers an empty effect that has already finished (and logs once per file) when the description is
    // missing or unreadable. Descriptions are read once per file name and kept.
    using Node::init;
    bool init(std::shared_ptr<const ParticleDescription> description);
    const char* typeName() const override { return "ParticleEffect"; }

    // Still emitting (the live particles may outlast it: see isFinished).
    bool isEmitting() const { return emitting_; }
    bool isFinished() const { return !emitting_ && particles_.empty(); }
    size_t particleCount() const { return particles_.size(); }
    // Ends emission; the live particles play out their lives.
    void stopEmitting();
    // Starts emission afresh and drops the live particles.
    void restart();
    // Removes the effect from its parent once it has finished (off by default).
    void setRemoveWhenDone(bool on);

    // The live particles.
    const std::vector<Particle>& particles() const { return particles_; }
    // From the space the particles live in to the effect's own coordinates (what a renderer draws under
    // the effect's world transform).
    Transform particleSpaceToNode() const;
    // Where live particle i is, in the effect's own coordinates.
    Point particlePosition(size_t i) const;
    Point particleWorldPosition(size_t i) const { return localToWorld(particlePosition(i)); }
    // Empty for an effect without a description.
    const ParticleDescription& description() const;
    const Picture* picture() const { return picture_; }
    PositionType positionType() const { return positionType_; }

    void didEnter() override;
    void tick(double dt) override;
    void draw(Renderer& renderer, const Transform& world) const override;

    ParticleEffect() = default;

private:
    void emitOne(const ParticleDescription& d);
    Point origin() const;
    void finished();
    void removeWhenFinished(float);

    std::shared_ptr<const ParticleDescription> description_;
    const Picture* picture_ = nullptr;
    std::vector<Particle> particles_;  // capacity reserved for maxParticles: no allocation per frame
    PositionType positionType_ = PositionType::Free;
    double elapsed_ = 0;
    double emitCounter_ = 0;
    bool emitting_ = false;
    bool autoRemove_ = false;
};

// The descriptions read so far, by file name (a missing or unusable file is remembered as such, so it is
// logged once). Forgets them all when the asset folders change.
class ParticleLibrary {
public:
    explicit ParticleLibrary(Engine& engine);
    // Null when the file is missing or is not a plist.
    std::shared_ptr<const ParticleDescription> get(const std::string& name);
    void clear();

private:
    Engine& engine_;
    std::unordered_map<std::string, std::shared_ptr<const ParticleDescription>> entries_;
    std::vector<std::string> folders_;  // the asset folders the entries were found in
};

// A particle effect from a description file. Answers an empty effect that has already finished (and logs
// once per file) when the description is missing or unreadable. Descriptions are read once per file name.
ParticleEffect* newParticleEffect(Engine& engine, const std::string& plist);
ParticleEffect* newParticleEffect(Engine& engine, const ParticleDescription& description);

}  // namespace eng
