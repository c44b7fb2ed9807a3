#include "engine/render/draw_list.h"

#include <cstring>

namespace eng {
namespace {

template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

bool sameDrawing(const DrawItem& a, const DrawItem& b) {
    return a.picture == b.picture && a.blend == b.blend && a.pictureRequired == b.pictureRequired &&
           sameBits(a.world, b.world) && sameBits(a.w, b.w) && sameBits(a.h, b.h) && sameBits(a.tint, b.tint);
}

}  // namespace eng
