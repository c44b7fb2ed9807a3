/*
 * Maps window pixels to design points and back, scaling each axis on its own and flipping y, and
 * keeps one set of context attributes for the whole program.
 */
#include "engine/view.h"

namespace eng {
namespace {
GLContextAttrs contextAttrs;
}

View* View::create(const std::string& name) {
    return new View(name);
}

void View::setGLContextAttrs(GLContextAttrs attrs) {
    contextAttrs = attrs;
}
GLContextAttrs View::getGLContextAttrs() {
    return contextAttrs;
}

void View::setFrameSize(double width, double height) {
    frame_ = Size(width, height);
}

void View::setDesignResolutionSize(double width, double height, ResolutionPolicy) {
    // A zero or negative size is ignored, which keeps the divisors in getScaleX and getScaleY
    // positive.
    if (width > 0 && height > 0) design_ = Size(width, height);
}

Vec2 View::toDesign(Vec2 pixel) const {
    // With a 2048 by 1536 frame over 1024 by 768, both scales are 2 and pixel (200, 136) becomes
    // (100, 700).
    return {pixel.x / getScaleX(), (frame_.height - pixel.y) / getScaleY()};
}

Vec2 View::toPixels(Vec2 design) const {
    return {design.x * getScaleX(), frame_.height - design.y * getScaleY()};
}

}  // namespace eng
