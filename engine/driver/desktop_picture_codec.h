// The desktop's picture codec: PNGs inflated row by row by the engine's own reader (zlib), JPEGs read row
// by row by libjpeg, and PNGs written by the screenshot's strip writer (render/screenshot.h).
#pragma once

#include "engine/assets/picture_codec.h"

namespace eng {

class DesktopPictureCodec final : public PictureCodec {
public:
    bool writePng(const std::string& path, int width, int height, const uint8_t* rgba) const override;

protected:
    bool decodeWhole(const Picture& picture, DecodedPicture& out, std::string* failure) const override;
    bool decodeRows(const Picture& picture, PictureRows& out, std::string* failure) const override;
};

}  // namespace eng
