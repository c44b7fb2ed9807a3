/*
 * Inverts affine transforms and finds the upright bounds of a transformed rectangle.
 */
#include "engine/base/geometry.h"

#include <cmath>
#include <limits>

namespace eng {

Transform Transform::inverse() const {
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) {
        // Nothing can be hit through a collapsed transform: send every point far away.
        const double far = std::numeric_limits<double>::max() / 4;
        return {0, 0, 0, 0, far, far};
    }
    const double inv = 1.0 / det;
    // The translation undoes tx and ty through the inverted matrix: scale 2 with tx 10 gives a =
    // 0.5 and tx = -5, so 30 maps back to 10.
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

Box Transform::mapBox(const Box& r) const {
    // All four corners are mapped because a rotation or negative scale can make any of them the
    // extreme.
    const Point p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                        apply({r.maxX(), r.maxY()})};
    double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Point& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace eng
