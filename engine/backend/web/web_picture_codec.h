// The browser's picture codec: stb decodes every PNG and JPEG and writes the PNGs (the web build has no
// zlib nor libjpeg: emscripten's ports are fetched from the network).
#pragma once

#include "engine/assets/picture_codec.h"

namespace eng {

class WebPictureCodec final : public PictureCodec {
public:
    bool writePng(const std::string& path, int width, int height, const uint8_t* rgba) const override;

protected:
    bool decodeWhole(const Picture& picture, DecodedPicture& out, std::string* failure) const override;
    bool decodeRows(const Picture& picture, PictureRows& out, std::string* failure) const override;
};

}  // namespace eng
