/*
 * Renders with one shared software renderer and saves the result as a PNG, and separately encodes
 * a caller's RGBA pixels through stb.
 */
#include "engine/screenshot.h"

#include <memory>

#include "engine/log.h"
#include "engine/software_renderer.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace eng {

SoftwareRenderer& offscreenRenderer() {
    // Built on the first call and reused, so any state it holds carries over to the next
    // screenshot.
    static SoftwareRenderer renderer;
    return renderer;
}

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba) {
    if (path.empty() || width <= 0 || height <= 0 || !rgba) return false;
    // Rows are tightly packed at four bytes a pixel: a width of 100 gives a stride of 400.
    return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}

bool saveScreenshot(const std::string& path) {
    SoftwareRenderer& renderer = offscreenRenderer();
    renderer.render();
    if (!renderer.savePng(path)) {
        logPrint(kLogError, "render", "cannot write the screenshot \"%s\"", path.c_str());
        return false;
    }
    return true;
}

}  // namespace eng
