// The desktop's JPEG reader: libjpeg, one row at a time.
// libjpeg's header needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <memory>
#include <vector>

#include "engine/assets/picture_codec.h"
#include "engine/assets/picture_header.h"
#include "engine/assets/picture_readers.h"

namespace eng {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to where the
// reading started. Its warnings (corrupt data it would fill in with grey) make the picture undecodable.
struct JpegErrors {
    jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
    std::jmp_buf back;
    bool warned = false;
};

void jpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->back, 1);
}

void jpegMessage(j_common_ptr info, int level) {
    if (level < 0) reinterpret_cast<JpegErrors*>(info->err)->warned = true;
}

// One JPEG being read: everything the reading changes lives here, outside the function that jumps back.
struct JpegReading {
    jpeg_decompress_struct info{};
    JpegErrors errors;
    bool created = false;
    bool tooLarge = false;
    int width = 0, height = 0;
    std::vector<uint8_t> row;  // one row, RGBA
};

// Reads the file's rows top first as RGBA, handing each to `rows` (start(width, height), then add(row) for
// each row). Answers false on any error libjpeg reports. Only libjpeg's calls and those of `rows` run
// between the jump's setting and its end, and nothing of this function's own is changed after it.
bool readJpegRows(JpegReading* r, std::FILE* file, PictureRowSink* rows) {
    r->info.err = jpeg_std_error(&r->errors.manager);
    r->errors.manager.error_exit = jpegFailed;
    r->errors.manager.emit_message = jpegMessage;
    if (setjmp(r->errors.back)) return false;
    jpeg_create_decompress(&r->info);
    r->created = true;
    jpeg_stdio_src(&r->info, file);
    jpeg_read_header(&r->info, TRUE);
    if (!pictureSizeAllowed(static_cast<int>(r->info.image_width), static_cast<int>(r->info.image_height))) {
        r->tooLarge = true;
        r->width = static_cast<int>(r->info.image_width);
        r->height = static_cast<int>(r->info.image_height);
        return false;
    }
    r->info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&r->info);
    r->width = static_cast<int>(r->info.output_width);
    r->height = static_cast<int>(r->info.output_height);
    if (r->width <= 0 || r->height <= 0 || r->info.output_components != 4) return false;
    r->row.resize(static_cast<size_t>(r->width) * 4);
    rows->start(r->width, r->height);
    while (r->info.output_scanline < r->info.output_height) {
        JSAMPROW at = r->row.data();
        if (jpeg_read_scanlines(&r->info, &at, 1) != 1) return false;
        rows->add(r->row.data());
    }
    jpeg_finish_decompress(&r->info);
    return !r->errors.warned;
}

}  // namespace

// A JPEG's rows handed to `rows`, with the line saying why reported when it cannot be decoded; a file that
// is not a JPEG is left to another reader.
PictureRead readJpeg(const Picture& picture, PictureRowSink& rows, std::string* failure) {
    std::FILE* file = std::fopen(picture.path.c_str(), "rb");
    if (!file) return PictureRead::OtherKind;
    unsigned char magic[3] = {};
    if (std::fread(magic, 1, 3, file) != 3 || magic[0] != 0xFF || magic[1] != 0xD8 || magic[2] != 0xFF) {
        std::fclose(file);
        return PictureRead::OtherKind;
    }
    std::rewind(file);
    auto reading = std::make_unique<JpegReading>();
    const bool ok = readJpegRows(reading.get(), file, &rows);
    if (reading->created) jpeg_destroy_decompress(&reading->info);
    std::fclose(file);
    if (ok) return PictureRead::Done;
    if (reading->tooLarge)
        reportPictureFailure(failure, "picture \"%s\" is too large to decode: %d x %d (at most %d x %d)",
                             picture.name.c_str(), reading->width, reading->height, kMaxPictureSide,
                             kMaxPictureSide);
    else
        reportPictureFailure(failure, "cannot decode picture \"%s\"", picture.name.c_str());
    return PictureRead::Failed;
}

}  // namespace eng
