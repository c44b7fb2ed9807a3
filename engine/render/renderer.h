// The walk of the director's frame into its draw list (draw_list.h), the one place the scene tree is
// walked for drawing. The software renderer (software_renderer.h: pixels, for screenshots, headless runs
// and the pixel tests) and the quad renderer (quad_renderer.h: textured quads for a GPU backend, the
// window's and the browser's path) draw the list it makes. Nothing here names a graphics library.
//
// - Geometry: a node draws under its world transform, in design points with y up (the design canvas, 1024
//   x 768 by default); each renderer maps the canvas onto its frame.
// - Order: a parent draws after its children of z-order below 0 and before those of 0 and up; hidden
//   nodes and their children draw nothing.
// - Opacity: a node draws at its own opacity; a node whose opacity reaches its children (an image button)
//   fades what they draw as well, and opacities met on the way down multiply.
// - Colours are straight alpha; pictures and colours blend over what is drawn, particles that say so add
//   onto it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/render/draw_list.h"
#include "engine/scene/draw_target.h"

namespace eng {

class Director;
class Node;
class ParticleEffect;
struct Picture;

class Renderer final : public DrawTarget {
public:
    // Walks the director's frame (its running scene, or the running transition between two scenes) into
    // `list`, which it clears first.
    void walkFrame(const Director& director, DrawList& list);

    // What a node draws as it is walked (Node::draw), into the list being walked.
    void drawPicture(const Picture* picture, const Transform& world, Size size, uint8_t opacity) override;
    void drawRect(const Transform& world, Size size, Colour color) override;
    void drawParticles(const ParticleEffect& effect, const Transform& world) override;

private:
    void walkScene(const Node* scene, std::vector<DrawItem>& into, std::vector<const Picture*>& pictures);
    void visit(const Node* node, const Transform& parentWorld);
    // An alpha (0..255) faded by the opacities of the ancestors that pass theirs on.
    uint8_t faded(uint8_t alpha) const {
        return carried_ == 255 ? alpha : static_cast<uint8_t>((alpha * carried_ + 127) / 255);
    }

    void notePicture(const Picture* picture) {
        if (picture && (pictures_->empty() || pictures_->back() != picture)) pictures_->push_back(picture);
    }

    std::vector<DrawItem>* into_ = nullptr;  // the list being walked into (none: drawing is ignored)
    std::vector<const Picture*>* pictures_ = nullptr;  // its pictures (DrawList::pictures)
    uint8_t carried_ = 255;  // the opacity ancestors pass on to the node being drawn
};

}  // namespace eng
