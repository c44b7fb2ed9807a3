// What draws a frame. Two renderers implement it and draw the same scenes: the software renderer
// (software_renderer.h: into a framebuffer, for screenshots, headless runs and the pixel tests) and the
// quad renderer (quad_renderer.h: textured quads for a GPU backend, the window's path; a browser backend
// can use it too). Nothing here names a graphics library.
//
// - Geometry: a node draws under its world transform, in design points with y up (the design canvas, 1024
//   x 768 by default); each renderer maps the canvas onto its frame.
// - Order: `visit` walks a tree: a parent after its children of z-order below 0 and before those of 0 and
//   up; hidden nodes and their children draw nothing.
// - Opacity: a node draws at its own opacity; a node whose opacity reaches its children (an image button)
//   fades what they draw as well, and opacities met on the way down multiply (`faded`).
// - Colours are straight alpha; pictures and colours blend over what is drawn, particles that say so add
//   onto it.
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
    // A rectangle [0, size] of one colour under the world transform.
    virtual void drawRect(const Transform& world, Size size, Colour color) = 0;
    // A fully black veil over the frame at the given opacity, 0..1 (fades through black).
    virtual void drawVeil(double opacity) = 0;
    // The live particles of an effect, whose particle space maps to the window through `world`.
    virtual void drawParticles(const ParticleEffect& /*effect*/, const Transform& /*world*/) {}

    // Draws a tree (see above).
    void visit(const Node* node, const Transform& parentWorld);

protected:
    // An alpha (0..255) faded by the opacities of the ancestors that pass theirs on.
    uint8_t faded(uint8_t alpha) const {
        return carried_ == 255 ? alpha : static_cast<uint8_t>((alpha * carried_ + 127) / 255);
    }

private:
    uint8_t carried_ = 255;  // the opacity ancestors pass on to the node being drawn
};

}  // namespace eng
