/*
 * Converts between window pixels and design points, flipping y.
 */
#include "engine/scene/view.h"

namespace eng {

void View::setFrameSize(double width, double height) {
    frame_ = Size(width, height);
}

// Unless both sizes are positive the old ones stay, so scaleX and scaleY never divide by zero; the
// policy changes regardless.
void View::setDesignSize(double width, double height, Fit policy) {
    if (width > 0 && height > 0) design_ = Size(width, height);
    fit_ = policy;
}

Point View::toDesign(Point pixel) const {
    return {pixel.x / scaleX(), (frame_.height - pixel.y) / scaleY()};
}

Point View::toPixels(Point design) const {
    return {design.x * scaleX(), frame_.height - design.y * scaleY()};
}

}  // namespace eng
