// The drawing view: the window's frame in pixels and the design resolution stretched over it, and where the
// picture lies in a window of any size under the fit the game asks for.
#pragma once

#include <algorithm>
#include <string>
#include <utility>

#include "engine/base/geometry.h"

namespace eng {

// How the design canvas covers the window. Stretch (number 0): x and y scaled independently, so that the
// picture fills the window. KeepAspect: scaled alike, centred, with bars where the window's shape differs.
enum class Fit { Stretch = 0, KeepAspect = 1 };

// Where the picture of a design canvas lies in a window (both in the window's pixels, origin top left).
// Inline: the window's module uses it and links nothing of the engine.
struct PictureArea {
    double x = 0, y = 0, width = 0, height = 0;

    bool contains(Point pixel) const {
        return width > 0 && height > 0 && pixel.x >= x && pixel.x < x + width && pixel.y >= y &&
               pixel.y < y + height;
    }
    // The nearest pixel of the picture (a finger dragged off the picture stays on its edge).
    Point clamp(Point pixel) const {
        return {std::clamp(pixel.x, x, std::max(x, x + width - 1)),
                std::clamp(pixel.y, y, std::max(y, y + height - 1))};
    }
};

inline PictureArea pictureArea(Size window, Size design, Fit fit) {
    if (window.width <= 0 || window.height <= 0 || design.width <= 0 || design.height <= 0) return {};
    if (fit == Fit::Stretch) return {0, 0, window.width, window.height};
    const double scale = std::min(window.width / design.width, window.height / design.height);
    const double w = design.width * scale, h = design.height * scale;
    return {(window.width - w) / 2, (window.height - h) / 2, w, h};
}

// The attributes of every drawing context: colour bits, depth bits, stencil bits (0: whatever the platform
// gives, until the game asks).
struct SurfaceFormat {
    int redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0, depthBits = 0, stencilBits = 0;
    bool operator==(const SurfaceFormat&) const = default;
};

class View {
public:
    explicit View(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    // The window's size in pixels.
    void setFrameSize(double width, double height);
    Size frameSize() const { return frame_; }
    // The design resolution and how it covers the window.
    void setDesignSize(double width, double height, Fit policy);
    Size designSize() const { return design_; }
    Fit fit() const { return fit_; }
    double scaleX() const { return frame_.width / design_.width; }
    double scaleY() const { return frame_.height / design_.height; }

    // Frame pixels (origin top left) to design points (origin bottom left), and back.
    Point toDesign(Point pixel) const;
    Point toPixels(Point design) const;

private:
    std::string name_;
    Size frame_{1024, 768};
    Size design_{1024, 768};
    Fit fit_ = Fit::Stretch;
};

}  // namespace eng
