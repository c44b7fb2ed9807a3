// What draws a frame: the window's renderer and the offscreen one for screenshots implement it.
#pragma once

#include <cstdint>

#include "engine/scene/geometry.h"

namespace eng {

class Node;
class ParticleEffect;
struct Picture;

class Renderer {
public:
    virtual ~Renderer() = default;
    // Draws the director's frame: its running scene, or the running transition between two scenes.
    virtual void renderFrame() = 0;
    // A picture of `size` points under the world transform, at the given opacity.
    virtual void drawPicture(const Picture* picture, const Transform& world, Size size, uint8_t opacity) = 0;
    virtual void drawRect(const Transform& world, Size size, Colour color) = 0;
    // A fully black veil over the window at the given opacity (fades).
    virtual void drawVeil(double opacity) = 0;
    // The live particles of an effect, whose particle space maps to the window through `world`.
    virtual void drawParticles(const ParticleEffect& /*effect*/, const Transform& /*world*/) {}

    // Draws a tree: a parent before its children of z-order 0 and up, after those below 0; hidden nodes
    // and their children are skipped.
    void visit(const Node* node, const Transform& parentWorld);
};

}  // namespace eng
