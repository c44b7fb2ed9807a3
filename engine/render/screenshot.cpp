#include "engine/render/screenshot.h"

#include <memory>

#include "engine/engine.h"
#include "engine/platform/log.h"
#include "engine/render/software_renderer.h"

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

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba) {
    if (path.empty() || width <= 0 || height <= 0 || !rgba) return false;
    return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}

bool saveScreenshot(Engine& engine, const std::string& path) {
    SoftwareRenderer& renderer = engine.offscreen();
    renderer.render();
    if (!renderer.savePng(path)) {
        logAt(kLogError, "render", "cannot write the screenshot \"%s\"", path.c_str());
        return false;
    }
    return true;
}

}  // namespace eng
