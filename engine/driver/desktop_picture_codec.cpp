/*
 * Decodes a picture by handing its rows, as a reader produces them, to a small sink that stores
 * them in the caller's output. Each decode tries one reader and goes on to the other only when the
 * first answers OtherKind; any other failure ends the decode there. The two paths differ in where
 * rows land and in which reader goes first.
 */
#include "engine/driver/desktop_picture_codec.h"

#include <cstring>

#include "engine/assets/picture_readers.h"
#include "engine/render/screenshot.h"

namespace eng {
namespace {

// The rows into a picture's distinct rows, or into one buffer of all of them.
class IntoPictureRows final : public PictureRowSink {
public:
    explicit IntoPictureRows(PictureRows& out) : out_(out) {}
    void start(int width, int height) override { out_.start(width, height); }
    void add(const uint8_t* row) override { out_.addRow(row); }

private:
    PictureRows& out_;
};

class IntoBuffer final : public PictureRowSink {
public:
    explicit IntoBuffer(DecodedPicture& out) : out_(out) {}
    void start(int width, int height) override {
        out_.width = width;
        out_.height = height;
        // Widened to size_t before multiplying, so the product is not computed in int. A 2 by 3
        // picture takes 24 bytes, and at_ then goes 0, 8, 16, 24.
        out_.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
        at_ = 0;
    }
    // Needs start to have sized the buffer, and at most height rows after it.
    void add(const uint8_t* row) override {
        const size_t n = static_cast<size_t>(out_.width) * 4;
        std::memcpy(out_.rgba.data() + at_, row, n);
        at_ += n;
    }

private:
    DecodedPicture& out_;
    size_t at_ = 0;
};

// A file neither reader takes.
bool otherKind(const Picture& picture, std::string* failure) {
    reportPictureFailure(failure, "cannot decode picture \"%s\"", picture.name.c_str());
    return false;
}

}  // namespace

bool DesktopPictureCodec::decodeWhole(const Picture& picture, DecodedPicture& out,
                                      std::string* failure) const {
    IntoBuffer rows(out);
    PictureRead read = readJpeg(picture, rows, failure);
    if (read == PictureRead::OtherKind) read = readPng(picture, rows, failure);
    if (read == PictureRead::OtherKind) return otherKind(picture, failure);
    return read == PictureRead::Done;
}

bool DesktopPictureCodec::decodeRows(const Picture& picture, PictureRows& out, std::string* failure) const {
    IntoPictureRows rows(out);
    PictureRead read = readPng(picture, rows, failure);
    if (read == PictureRead::OtherKind) read = readJpeg(picture, rows, failure);
    if (read == PictureRead::OtherKind) return otherKind(picture, failure);
    // The rows are finished only after a complete read.
    return read == PictureRead::Done && out.finish();
}

bool DesktopPictureCodec::writePng(const std::string& path, int width, int height,
                                   const uint8_t* rgba) const {
    // Qualified because the plain name would find this method and call it again without end.
    return eng::writePng(path, width, height, rgba);
}

}  // namespace eng
