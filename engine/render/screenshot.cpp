#include "engine/render/screenshot.h"

// The browser's build has no zlib (emscripten's port is fetched from the network): there the PNG writer's own
// deflate does, at its slower pace, for the rare screenshot a browser takes.
#ifndef PANIPURI_WEB
#include <zlib.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/engine.h"
#include "engine/platform/log.h"
#include "engine/render/software_renderer.h"

#ifndef PANIPURI_WEB
namespace {

// Deflate at zlib's fastest level: a screenshot is written for a person or a contact sheet to look at, not
// to be stored small, and the pictures are mostly flat colour, which compresses well even so.
unsigned char* deflateFast(unsigned char* data, int length, int* outLength, int /*quality*/) {
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out) return nullptr;
    if (compress2(out, &size, data, static_cast<uLong>(length), 1) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLength = static_cast<int>(size);
    return out;
}

}  // namespace
#endif

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#ifndef PANIPURI_WEB
#define STBIW_ZLIB_COMPRESS deflateFast
#endif
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace eng {
namespace {

// Each row filtered by its left neighbour: one cheap filter instead of trying all five on every row. Set
// once, before any thread writes.
[[maybe_unused]] const bool subFilterChosen = (stbi_write_force_png_filter = 1, true);

void toFile(void* context, void* data, int size) {
    auto* out = static_cast<PngFile*>(context);
    if (std::fwrite(data, 1, static_cast<size_t>(size), out->file) != static_cast<size_t>(size))
        out->failed = true;
}

}  // namespace

bool PngFile::open(const std::string& path) {
    close();
    failed = false;
    file = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    return file != nullptr;
}

bool PngFile::write(int width, int height, const uint8_t* rgba) {
    if (!file || width <= 0 || height <= 0 || !rgba) return false;
    if (!stbi_write_png_to_func(toFile, this, width, height, 4, rgba, width * 4)) failed = true;
    return !failed;
}

bool PngFile::close() {
    if (!file) return !failed;
    if (std::fclose(file) != 0) failed = true;
    file = nullptr;
    return !failed;
}

PngFile::~PngFile() {
    close();
}

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba) {
    if (path.empty() || width <= 0 || height <= 0 || !rgba) return false;
    PngFile png;
    if (!png.open(path)) return false;
    png.write(width, height, rgba);
    return png.close();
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
