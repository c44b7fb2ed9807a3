// The drawing view: the window's frame in pixels and the design resolution stretched over it.
#pragma once

#include <string>

#include "engine/geometry.h"

namespace eng {

// Attributes of every drawing context: colour bits, depth bits, stencil bits.
struct GLContextAttrs {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8, depthBits = 24, stencilBits = 8;
};

enum class ResolutionPolicy { EXACT_FIT = 0 };

class View {
public:
    static View* create(const std::string& name);
    static void setGLContextAttrs(GLContextAttrs attrs);
    static GLContextAttrs getGLContextAttrs();

    const std::string& getName() const { return name_; }
    // The window's size in pixels.
    void setFrameSize(double width, double height);
    Size getFrameSize() const { return frame_; }
    // Exact fit: x and y are scaled independently so that the design canvas fills the frame.
    void setDesignResolutionSize(double width, double height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return design_; }
    double getScaleX() const { return frame_.width / design_.width; }
    double getScaleY() const { return frame_.height / design_.height; }

    // Window pixels (origin top left) to design points (origin bottom left), and back.
    Vec2 toDesign(Vec2 pixel) const;
    Vec2 toPixels(Vec2 design) const;

private:
    explicit View(std::string name) : name_(std::move(name)) {}
    std::string name_;
    Size frame_{1024, 768};
    Size design_{1024, 768};
};

}  // namespace eng
