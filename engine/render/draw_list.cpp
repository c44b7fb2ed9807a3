/*
 * Tells whether two frames would draw alike, comparing floating-point fields by their bytes and
 * the lists item by item in order.
 */
#include "engine/render/draw_list.h"

#include <algorithm>
#include <cstring>

namespace eng {
namespace {

template <class T>
bool sameBits(const T& a, const T& b) {
    // A NaN matches itself here, but 0.0 and -0.0 differ; T must have no padding bytes.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameItems(const std::vector<DrawItem>& a, const std::vector<DrawItem>& b) {
    // Sizes go first: std::equal reads as many items of `b` as `a` has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const DrawItem& x, const DrawItem& y) { return sameDrawing(x, y); });
}

}  // namespace

bool sameDrawing(const DrawItem& a, const DrawItem& b) {
    return a.picture == b.picture && a.blend == b.blend && a.pictureRequired == b.pictureRequired &&
           sameBits(a.world, b.world) && sameBits(a.w, b.w) && sameBits(a.h, b.h) && sameBits(a.tint, b.tint);
}

bool sameDrawing(const DrawList& a, const DrawList& b) {
    // `pictures` is left out because it follows from the items.
    return a.running == b.running && a.mixed == b.mixed && a.kind == b.kind &&
           sameBits(a.progress, b.progress) && sameBits(a.veil, b.veil) && sameItems(a.items, b.items) &&
           sameItems(a.incoming, b.incoming);
}

}  // namespace eng
