// The drawing view: the window's frame in pixels and the design resolution stretched over it.
#pragma once

#include <string>

#include "engine/scene/geometry.h"

namespace eng {

// Attributes of every drawing context: colour bits, depth bits, stencil bits.
struct SurfaceFormat {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8, depthBits = 24, stencilBits = 8;
};

// How the design canvas covers the frame. Stretch (number 0): x and y scaled independently to fill it.
enum class Fit { Stretch = 0 };

class View {
public:
    explicit View(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    // The window's size in pixels.
    void setFrameSize(double width, double height);
    Size frameSize() const { return frame_; }
    // Exact fit: x and y are scaled independently so that the design canvas fills the frame.
    void setDesignSize(double width, double height, Fit policy);
    Size designSize() const { return design_; }
    double scaleX() const { return frame_.width / design_.width; }
    double scaleY() const { return frame_.height / design_.height; }

    // Window pixels (origin top left) to design points (origin bottom left), and back.
    Point toDesign(Point pixel) const;
    Point toPixels(Point design) const;

private:
    std::string name_;
    Size frame_{1024, 768};
    Size design_{1024, 768};
};

}  // namespace eng
