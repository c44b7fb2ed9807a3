#include "engine/backend/web/web_picture_codec.h"

#include <cstdio>

#include "engine/assets/picture_header.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO_WARNINGS
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace eng {
namespace {

// The picture's pixels as RGBA8 in a buffer made by malloc, or null (with the line saying why reported).
uint8_t* loadRgba(const Picture& picture, int& width, int& height, std::string* failure) {
    int w = 0, h = 0, n = 0;
    // The size is checked before decoding: the file may have changed since its header was read.
    if (stbi_info(picture.path.c_str(), &w, &h, &n) && !pictureSizeAllowed(w, h)) {
        reportPictureFailure(failure, "picture \"%s\" is too large to decode: %d x %d (at most %d x %d)",
                             picture.name.c_str(), w, h, kMaxPictureSide, kMaxPictureSide);
        return nullptr;
    }
    unsigned char* data = stbi_load(picture.path.c_str(), &w, &h, &n, 4);
    if (!data) {
        reportPictureFailure(failure, "cannot decode picture \"%s\"", picture.name.c_str());
        return nullptr;
    }
    if (w <= 0 || h <= 0) {
        stbi_image_free(data);
        return nullptr;
    }
    width = w;
    height = h;
    return data;
}

// Each row filtered by its left neighbour: one cheap filter instead of trying all five on every row. Set
// once, before any picture is written.
[[maybe_unused]] const bool subFilterChosen = (stbi_write_force_png_filter = 1, true);

}  // namespace

bool WebPictureCodec::decodeWhole(const Picture& picture, DecodedPicture& out, std::string* failure) const {
    int w = 0, h = 0;
    uint8_t* data = loadRgba(picture, w, h, failure);
    if (!data) return false;
    out.width = w;
    out.height = h;
    out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

bool WebPictureCodec::decodeRows(const Picture& picture, PictureRows& out, std::string* failure) const {
    int w = 0, h = 0;
    uint8_t* data = loadRgba(picture, w, h, failure);
    if (!data) return false;
    out.adopt(data, w, h);
    return true;
}

// stb's writer, with its own deflate, does at its slower pace for the rare picture a browser writes.
bool WebPictureCodec::writePng(const std::string& path, int width, int height, const uint8_t* rgba) const {
    if (path.empty() || width <= 0 || height <= 0 || !rgba) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    struct Out {
        std::FILE* file;
        bool failed;
    } out{file, false};
    const auto toFile = [](void* context, void* data, int size) {
        auto* o = static_cast<Out*>(context);
        if (std::fwrite(data, 1, static_cast<size_t>(size), o->file) != static_cast<size_t>(size))
            o->failed = true;
    };
    const bool written =
        stbi_write_png_to_func(toFile, &out, width, height, 4, rgba, width * 4) && !out.failed;
    return std::fclose(file) == 0 && written;
}

}  // namespace eng
