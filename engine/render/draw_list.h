// The frame as a list of what it draws: made by one walk of the director's tree (or of the two trees of a
// transition) in `Renderer::walkFrame`, then drawn by the software renderer into pixels or by the quad
// renderer into a GPU backend's quads. Neither walks the tree itself.
//
// - An item is the quad [0, w] x [0, h] of its own space, which `world` maps to design points (y up),
//   showing its picture (or a solid colour) multiplied by its tint, blended over what is drawn or added
//   onto it. Items are in drawing order, ancestors' opacities already applied.
// - A transition that mixes two scenes has the outgoing scene's items in `items` and the incoming one's in
//   `incoming`, mixed by `kind` at `progress`; a fade through black has one scene under a black `veil`.
// - Two lists that are the same (`sameDrawing`) draw the same pixels at one frame size, so a still screen
//   need not be drawn again: what a picture's file holds is the renderer's to check (the list names the
//   picture object, whose file may be looked up again).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/render/quad_backend.h"
#include "engine/scene/director.h"

namespace eng {

class Node;
struct Picture;

// A colour channel of 0..255 (a particle's, faded) as the renderers draw it: clamped and rounded.
inline uint8_t tintChannel(double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// 80 bytes: a big scene's list is written once and read twice a frame.
struct DrawItem {
    Transform world;  // the item's space to design points
    double w = 0, h = 0;
    const Picture* picture = nullptr;        // none: a solid quad of the tint's colour
    uint8_t tint[4] = {255, 255, 255, 255};  // multiplies the texel, alpha included (see tintChannel)
    QuadBlend blend = QuadBlend::Normal;
    // A sprite's picture: without its picture it draws nothing (a particle's draws its colour instead).
    bool pictureRequired = false;
};

struct DrawList {
    std::vector<DrawItem> items;     // the frame's scene; the outgoing one in a mixing transition
    std::vector<DrawItem> incoming;  // the incoming scene of a mixing transition
    // The pictures the items show (those of `items`, then of `incoming`) in the order met, a run of items
    // that show one picture noting it once: a renderer finds the pictures it has not met yet here, without
    // reading the items again.
    std::vector<const Picture*> pictures;
    bool mixed = false;
    TransitionKind kind = TransitionKind::None;  // the mixing transition
    double progress = 0;                         // its progress, 0..1
    double veil = 0;                // the black veil over the frame of a fade through black, 0..1
    const Node* running = nullptr;  // the director's running scene

    // A frame of one scene as it is (no transition), which a later one can be compared with.
    bool plain() const { return !mixed && veil == 0; }
};

// Whether two items draw the same, bit for bit: quad, picture object, tint and blending.
bool sameDrawing(const DrawItem& a, const DrawItem& b);
// Whether two lists draw the same frame: the same running scene, the same items in the same order, the
// same transition at the same progress.
bool sameDrawing(const DrawList& a, const DrawList& b);

}  // namespace eng
