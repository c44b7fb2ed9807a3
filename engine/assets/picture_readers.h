// The desktop's own picture readers: PNGs inflated row by row with zlib, JPEGs read row by row by libjpeg.
// Each hands the picture's rows, top first, as RGBA8, to a sink: no buffer of the whole picture is held
// (but for an interlaced PNG, whose rows come in seven passes).
#pragma once

#include <cstdint>
#include <string>

#include "engine/assets/pictures.h"

namespace eng {

// Where a reader hands the rows: start(width, height) once, then add(row) for each row, top first.
class PictureRowSink {
public:
    virtual void start(int width, int height) = 0;
    virtual void add(const uint8_t* rgba) = 0;

protected:
    ~PictureRowSink() = default;
};

enum class PictureRead {
    Done,       // every row was handed over
    Failed,     // the file is of the reader's kind but cannot be decoded (the line saying why reported)
    OtherKind,  // the file is not of the reader's kind: nothing was handed over
};

// A PNG of any colour type, bit depth and interlacing, as RGBA8: 16-bit samples keep their high byte, grey
// and palette samples are expanded, and a tRNS chunk gives the alpha.
PictureRead readPng(const Picture& picture, PictureRowSink& sink, std::string* failure);
// A baseline or progressive JPEG, grey or colour, as opaque RGBA8.
PictureRead readJpeg(const Picture& picture, PictureRowSink& sink, std::string* failure);

}  // namespace eng
