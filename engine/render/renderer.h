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

// Told of the items of a frame's scene as the walk makes them, from the first that differs from the one
// it replaces on: such a frame is new, and a renderer can draw it while it is walked. Not told of the two
// scenes of a mixing transition.
class MadeItems {
public:
    // items[0, count) are made; told again every few items, and at the end of the scene.
    virtual void itemsMade(const std::vector<DrawItem>& items, size_t count) = 0;

protected:
    ~MadeItems() = default;
};

class Renderer final : public DrawTarget {
public:
    // Walks the director's frame (its running scene, or the running transition between two scenes) into
    // `list` in place, noting whether it made the list it found (DrawList::unchanged), and telling `made`
    // of the items made once they differ.
    void walkFrame(const Director& director, DrawList& list, MadeItems* made = nullptr);

    // What a node draws as it is walked (Node::draw), into the list being walked.
    void drawPicture(const Picture* picture, const Transform& world, Size size, uint8_t opacity) override;
    void drawRect(const Transform& world, Size size, Colour color) override;
    void drawParticles(const ParticleEffect& effect, const Transform& world) override;

private:
    void walkScene(const Node* scene, std::vector<DrawItem>& into, std::vector<const Picture*>& pictures,
                   MadeItems* made);
    void visit(const Node* node, const Transform& parentWorld);
    // An alpha (0..255) faded by the opacities of the ancestors that pass theirs on.
    uint8_t faded(uint8_t alpha) const {
        return carried_ == 255 ? alpha : static_cast<uint8_t>((alpha * carried_ + 127) / 255);
    }

    // The walk's next item, cleared, in the place of the item walked there last time, if any: once it is
    // filled in, `endItem` notes whether it differs from the one it replaced (until one does).
    DrawItem& beginItem() {
        if (changed_ && placed_ < into_->size()) {
            DrawItem& item = (*into_)[placed_++];
            item = DrawItem{};
            return item;
        }
        return beginComparedItem();
    }
    DrawItem& beginComparedItem();
    void endItem(const DrawItem& item) {
        if (comparing_ && !sameDrawing(item, replaced_)) changed_ = true;
        comparing_ = false;
        if (changed_ && made_ && placed_ % kItemsTold == 0) made_->itemsMade(*into_, placed_);
    }
    // Notes a picture in the list's pictures unless it is one noted lately: a big scene's sprites show a
    // handful of pictures in turn, each noted about once.
    void notePicture(const Picture* picture) {
        const Picture*& seen = recent_[(reinterpret_cast<uintptr_t>(picture) >> 4) % kRecentPictures];
        if (!picture || seen == picture) return;
        seen = picture;
        pictures_->push_back(picture);
    }

    std::vector<DrawItem>* into_ = nullptr;  // the list being walked into (none: drawing is ignored)
    size_t placed_ = 0;                      // the items walked into it so far
    MadeItems* made_ = nullptr;              // told of the items made once they differ
    // How many items are made between tellings: few enough to be read again from the nearest cache.
    static constexpr size_t kItemsTold = 32;
    bool changed_ = false;    // whether an item walked so far differs from the one it replaced
    bool comparing_ = false;  // whether the item begun is to be compared with `replaced_`
    DrawItem replaced_;       // the item the one begun replaces
    std::vector<const Picture*>* pictures_ = nullptr;  // its pictures (DrawList::pictures)
    static constexpr size_t kRecentPictures = 8;
    const Picture* recent_[kRecentPictures] = {};  // pictures noted lately, each in the place of its address
    uint8_t carried_ = 255;                        // the opacity ancestors pass on to the node being drawn
};

}  // namespace eng
