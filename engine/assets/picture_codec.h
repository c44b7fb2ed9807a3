// The picture codec: what turns a picture file into pixels and a frame's pixels into a PNG file. The engine
// has one, chosen when it is made (engine/driver/platform_drivers.h): the desktop's own PNG reader, libjpeg
// and the screenshot's strip writer (driver/desktop_picture_codec.h), or the browser's stb
// (engine/backend/web/).
//
// Every decode keeps to the limits of picture_header.h. A codec keeps no state between calls: pictures are
// decoded side by side on several threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/picture_rows.h"
#include "engine/assets/pictures.h"

namespace eng {

// A picture file decoded to RGBA8 pixels, top row first (what the window's textures are made from).
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

class PictureCodec {
public:
    virtual ~PictureCodec() = default;

    // Decodes a picture's PNG or JPEG file; answers false (and leaves `out` empty), with a log line saying
    // why, when it cannot or when the file holds more pixels than a picture may have. With `failure`, the
    // line is left there instead of logged (for a decode off the game thread).
    bool decode(const Picture& picture, DecodedPicture& out, std::string* failure = nullptr) const;
    // The same into rows: only the distinct rows are kept (a codec that reads row by row never holds the
    // whole picture).
    bool decode(const Picture& picture, PictureRows& out, std::string* failure = nullptr) const;
    // Writes an RGBA8 image, top row first, as a PNG file. Answers false when the file cannot be written.
    virtual bool writePng(const std::string& path, int width, int height, const uint8_t* rgba) const = 0;

protected:
    // What each codec does once the file's size is known to be allowed; `out` starts empty and is left
    // empty on failure.
    virtual bool decodeWhole(const Picture& picture, DecodedPicture& out, std::string* failure) const = 0;
    virtual bool decodeRows(const Picture& picture, PictureRows& out, std::string* failure) const = 0;
};

// Says why a picture cannot be decoded: in the log, or into `kept` for a caller that logs it itself
// (pictures decoded side by side on other threads, whose lines the game thread logs in order).
__attribute__((format(printf, 2, 3))) void reportPictureFailure(std::string* kept, const char* fmt, ...);

}  // namespace eng
