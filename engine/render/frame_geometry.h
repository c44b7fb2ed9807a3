// How a frame's pixels relate to the design canvas, and where a transition shows its incoming scene: the
// one description both renderers draw by, so the window and the screenshots agree pixel for pixel.
//
// - A frame is `width x height` pixels, origin top left, y down; the design canvas (y up) is stretched
//   over it.
// - A mixing transition lays the incoming scene over the outgoing one: in rectangles of the frame at a
//   weight each (a blend, rows of fading tiles, a growing or shrinking centred box), or, for the clock
//   wipe, in the sector clockwise from twelve o'clock up to the hand.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/scene/director.h"

namespace eng {

// A frame side taken from a view, in pixels: at least 1, at most 8192 (anything bigger is a mistake).
int clampFrameSide(double pixels);

// Design points (y up) to the pixels of a width x height frame (y down).
Transform designToPixels(int width, int height, Size design);

// Pixels [x0, x1) x [y0, y1) of the frame show the incoming scene at weight `alpha` (1..255).
struct CoverRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint8_t alpha = 255;
};

// The rectangles where a transition of `kind` at progress p (0..1) shows the incoming scene, for every
// kind but the clock wipe; they do not overlap. `out` is cleared first.
void coverRects(TransitionKind kind, double p, int width, int height, std::vector<CoverRect>& out);

// The clock wipe at progress p: the incoming scene is uncovered clockwise from twelve o'clock up to the
// hand, about the frame's centre.
class ClockWipe {
public:
    ClockWipe(double p, int width, int height);
    // Whether the centre of pixel (x, y) is uncovered.
    bool uncovers(int x, int y) const;
    // The uncovered sector, for 0 < p < 1 (empty otherwise: nothing is uncovered at 0, everything at 1):
    // the points of a fan about the centre, from twelve o'clock through the frame's corners the hand has
    // passed to where the hand meets the frame's edge.
    void fan(std::vector<Point>& out) const;
    double progress() const { return p_; }
    Point centre() const { return {cx_, cy_}; }

private:
    double p_, phi_, sn_, cs_, cx_, cy_;
    int width_, height_;
};

}  // namespace eng
