// What draws a frame: the window's renderer and the offscreen one for screenshots implement it.
#pragma once

#include <cstdint>

#include "engine/geometry.h"

namespace eng {

class Node;
class ParticleSystem;
struct Picture;

class Renderer {
public:
    virtual ~Renderer() = default;
    // Draws the director's frame: its running scene, or the running transition between two scenes.
    virtual void renderFrame() = 0;
    // A picture of `size` points under the world transform, at the given opacity.
    virtual void drawPicture(const Picture* picture, const Affine& world, Size size, uint8_t opacity) = 0;
    virtual void drawRect(const Affine& world, Size size, Color4B color) = 0;
    // A fully black veil over the window at the given opacity (fades).
    virtual void drawVeil(double opacity) = 0;
    // The live particles of an effect, whose particle space maps to the window through `world`.
    virtual void drawParticles(const ParticleSystem& /*effect*/, const Affine& /*world*/) {}

    // Draws a tree: a parent before its children of z-order 0 and up, after those below 0; hidden nodes
    // and their children are skipped.
    void visit(const Node* node, const Affine& parentWorld);
};

}  // namespace eng
