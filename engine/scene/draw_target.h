// What a node draws into as the frame is walked for drawing (Node::draw). The renderer's walk is the one
// target (render/renderer.h); the scene knows only this much of it.
#pragma once

#include <cstdint>

#include "engine/base/geometry.h"

namespace eng {

class ParticleEffect;
struct Picture;

class DrawTarget {
public:
    // A picture of `size` points under the world transform at the given opacity; a rectangle [0, size] of
    // one colour; the live particles of an effect, whose particle space maps to the window through `world`.
    virtual void drawPicture(const Picture* picture, const Transform& world, Size size, uint8_t opacity) = 0;
    virtual void drawRect(const Transform& world, Size size, Colour color) = 0;
    virtual void drawParticles(const ParticleEffect& effect, const Transform& world) = 0;

protected:
    ~DrawTarget() = default;
};

}  // namespace eng
