#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/assets/picture_header.h"
#include "engine/assets/picture_rows.h"
#include "engine/assets/pictures.h"
#include "engine/driver/desktop_picture_codec.h"
#include "engine/render/software_renderer.h"
#include "engine/scene/sprite.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/colours.h"
#include "tests/support/png_files.h"
#include "tests/support/stb_image_reader.h"

namespace {

using eng::Colour;
using testsupport::kBlue;
using testsupport::kGreen;
using testsupport::kRed;
using testsupport::kWhite;
using testsupport::near;
using testsupport::PngFile;
using testsupport::writeFilteredPng;
using testsupport::writePngHeader;

// The desktop's picture codec, which the engine of these tests decodes with.
const eng::DesktopPictureCodec codec;

// Decodes a picture both ways, whole and into the rows the software renderer keeps: the rows must be
// the whole picture's, row for row, at its size. `rows` holds them for further checks.
::testing::AssertionResult rowsMatchTheFullDecode(const eng::Picture* p, int w, int h,
                                                  eng::PictureRows& rows) {
    eng::DecodedPicture full;
    if (!codec.decode(*p, full)) return ::testing::AssertionFailure() << "no full decode";
    if (!codec.decode(*p, rows)) return ::testing::AssertionFailure() << "no rows";
    if (rows.width() != w || rows.height() != h)
        return ::testing::AssertionFailure() << "rows of " << rows.width() << " x " << rows.height();
    for (int y = 0; y < h; ++y)
        if (std::memcmp(rows.row(y), &full.rgba[static_cast<size_t>(y) * w * 4], w * 4u) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

// The engine's pictures looked up in a folder of the test's own.
class PictureFilesTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "panipuri-pictures-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        boot();
        engine().pictures().setFolders({dir_});
        picture("red.png", 10, 10, [](int, int) { return kRed; });
    }
    void TearDown() override {
        enginetest::EngineTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Writes a picture of w x h pixels, (0, 0) at the top left.
    void picture(const std::string& name, int w, int h, const std::function<Colour(int, int)>& at) {
        testsupport::writePicture(dir_ + "/" + name, w, h, at);
    }

    // A sprite of the picture at (x, y), which looks the picture up.
    void sprite(const std::string& name, double x, double y) {
        eng::Sprite* s = eng::newSprite(engine(), name);
        s->setPosition(x, y);
        layer()->add(s);
    }

    // Draws a frame, which decodes the pictures it meets first, and counts the pixels that are not black.
    int litWhenDrawn() {
        eng::SoftwareRenderer renderer(engine());
        renderer.render();
        int n = 0;
        for (int y = 0; y < renderer.height(); ++y)
            for (int x = 0; x < renderer.width(); ++x)
                n += !near(renderer.pixel(x, y), {0, 0, 0, 255});
        return n;
    }

    std::string dir_;
};

// Pictures beyond the stated limit are refused by their header, with one clear line and size 0; the
// limit itself is allowed.
TEST_F(PictureFilesTest, PicturesBeyondTheSizeLimitAreRefusedByTheirHeader) {
    struct Case {
        uint32_t w, h;
        bool allowed;
    };
    const Case cases[] = {{4096, 4096, true}, {4097, 10, false}, {10, 4097, false}, {16000, 16000, false}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        SCOPED_TRACE(name);
        writePngHeader(dir_ + "/" + name, c.w, c.h);
        const eng::Picture* p = engine().pictures().get(name);
        EXPECT_EQ(p->found, c.allowed);
        EXPECT_EQ(p->size.width, c.allowed ? c.w : 0);
        const std::string line = "picture \"" + name + "\" is too large: " + std::to_string(c.w) + " x " +
                                 std::to_string(c.h) + " (at most 4096 x 4096)";
        EXPECT_EQ(driver().countLogged(line), c.allowed ? 0 : 1);
    }
}

// A picture that grew past the limit after its header was read is not decoded either.
TEST_F(PictureFilesTest, APictureGrownPastTheLimitIsNotDecoded) {
    sprite("red.png", 500, 400);
    writePngHeader(dir_ + "/red.png", 16000, 16000);
    EXPECT_EQ(litWhenDrawn(), 0);
    EXPECT_EQ(driver().countLogged(
                  "picture \"red.png\" is too large to decode: 16000 x 16000 (at most 4096 x 4096)"),
              1);
    EXPECT_EQ(driver().countLogged("cannot decode picture \"red.png\""), 0);
}

// A picture file past 64 MB (a picture with a mass of bytes after it) is refused before it is read: at
// its look-up, and at its decode when it grew since.
TEST_F(PictureFilesTest, PictureFilesPastTheFileLimitAreNotRead) {
    struct Case {
        long long bytes;
        bool allowed;
    };
    const Case cases[] = {{eng::kMostPictureFileBytes, true}, {eng::kMostPictureFileBytes + 1, false}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.bytes) + ".png";
        SCOPED_TRACE(name);
        writePngHeader(dir_ + "/" + name, 10, 10);
        ASSERT_EQ(::truncate((dir_ + "/" + name).c_str(), c.bytes), 0);  // sparse: no disk is used
        const eng::Picture* p = engine().pictures().get(name);
        EXPECT_EQ(p->found, c.allowed);
        EXPECT_EQ(p->size.width, c.allowed ? 10 : 0);
        EXPECT_EQ(driver().countLogged("picture \"" + name + "\" is too large a file: " +
                                       std::to_string(c.bytes) + " bytes (at most 67108864)"),
                  c.allowed ? 0 : 1);
    }
    sprite("red.png", 500, 400);
    ASSERT_EQ(::truncate((dir_ + "/red.png").c_str(), eng::kMostPictureFileBytes + 1), 0);
    EXPECT_EQ(litWhenDrawn(), 0);
    EXPECT_EQ(driver().countLogged("picture \"red.png\" is too large a file to decode: 67108865 bytes (at "
                                   "most 67108864)"),
              1);
}

// The rows the software renderer keeps are the picture's own, row for row, with each distinct row held once:
// repeated rows, whether next to each other or far apart, share their pixels.
TEST_F(PictureFilesTest, PictureRowsMatchTheFullDecodeAndHoldEachDistinctRowOnce) {
    struct Case {
        const char* name;
        int w, h;
        std::function<Colour(int, int)> at;
        size_t distinct;
    };
    const Case cases[] = {
        {"flat.png", 7, 30,
         [](int, int) {
             return Colour{10, 20, 30, 128};
         },
         1},
        {"gradient.png", 5, 9,
         [](int x, int y) {
             return Colour{uint8_t(x), uint8_t(y), 0, 255};
         },
         9},
        // Transparent margins above and below a drawing, and rows that come back after others.
        {"margins.png", 6, 12,
         [](int x, int y) {
             if (y < 3 || y >= 9) return Colour{0, 0, 0, 0};
             return y % 2 ? Colour{uint8_t(x * 40), 0, 0, 255} : Colour{0, uint8_t(x * 40), 0, 200};
         },
         3},
        {"one.png", 1, 1, [](int, int) { return kWhite; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picture(c.name, c.w, c.h, c.at);
        eng::PictureRows rows;
        ASSERT_TRUE(rowsMatchTheFullDecode(engine().pictures().get(c.name), c.w, c.h, rows));
        EXPECT_EQ(rows.pixelBytes(), c.distinct * c.w * 4);
    }
    eng::PictureRows rows;
    EXPECT_FALSE(codec.decode(*engine().pictures().get("absent.png"), rows));
    EXPECT_TRUE(rows.empty());
}

// The rows inflated straight from the file are the pixels stb decodes, for every row filter, mixed or
// alone, and for a kind of PNG the row decoder leaves to stb (RGB).
TEST_F(PictureFilesTest, PngsOfEveryRowFilterDecodeToTheirPixels) {
    struct Case {
        const char* name;
        int channels;
        std::vector<int> filters;
    };
    const Case cases[] = {
        {"none.png", 4, {0}},    {"sub.png", 4, {1}},   {"up.png", 4, {2}},
        {"average.png", 4, {3}}, {"paeth.png", 4, {4}}, {"mixed.png", 4, {4, 0, 3, 1, 2}},
        {"rgb.png", 3, {4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFilteredPng(dir_ + "/" + c.name, 13, 11, c.channels, c.filters);
        eng::PictureRows rows;
        EXPECT_TRUE(rowsMatchTheFullDecode(engine().pictures().get(c.name), 13, 11, rows));
    }
}

// A w x h PNG of any colour type (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA) and bit depth, its
// samples made up, its rows filtered by every filter in turn, Adam7-interlaced when asked, with a tRNS chunk
// when asked (a palette's alphas, or a grey or RGB key that the first pixel has).
void writePngOfKind(const std::string& path, uint32_t w, uint32_t h, int colour, int depth, bool interlaced,
                    bool transparency) {
    const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const int bits = channels * depth;
    const size_t pixelBytes = std::max(1, bits / 8);
    const auto sampleAt = [&](uint32_t x, uint32_t y, int k) {
        const uint32_t v = (x * 7919u + y * 104729u + static_cast<uint32_t>(k) * 31u + x * y) * 2654435761u;
        return (v >> 11) & ((1u << depth) - 1);
    };
    std::vector<uint8_t> raw;
    // One image's rows (the whole picture, or a pass of every dx-th pixel from x0 of every dy-th row from
    // y0).
    const auto addImage = [&](uint32_t x0, uint32_t y0, uint32_t dx, uint32_t dy) {
        const uint32_t pw = w > x0 ? (w - x0 + dx - 1) / dx : 0, ph = h > y0 ? (h - y0 + dy - 1) / dy : 0;
        if (pw == 0 || ph == 0) return;
        const size_t stride = (static_cast<size_t>(pw) * bits + 7) / 8;
        std::vector<uint8_t> above(stride, 0), row(stride);
        for (uint32_t r = 0; r < ph; ++r) {
            std::fill(row.begin(), row.end(), 0);
            for (uint32_t i = 0; i < pw; ++i)
                for (int k = 0; k < channels; ++k) {
                    const uint32_t v = sampleAt(x0 + i * dx, y0 + r * dy, k);
                    const size_t bit = (static_cast<size_t>(i) * channels + k) * depth;
                    if (depth == 16) {
                        row[bit / 8] = static_cast<uint8_t>(v >> 8);
                        row[bit / 8 + 1] = static_cast<uint8_t>(v);
                    } else {
                        row[bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
                    }
                }
            const int filter = static_cast<int>(r % 5);
            raw.push_back(static_cast<uint8_t>(filter));
            for (size_t i = 0; i < stride; ++i) {
                const int a = i >= pixelBytes ? row[i - pixelBytes] : 0, b = above[i],
                          c = i >= pixelBytes ? above[i - pixelBytes] : 0;
                raw.push_back(
                    static_cast<uint8_t>(row[i] - testsupport::pngFilterPrediction(filter, a, b, c)));
            }
            above = row;
        }
    };
    if (interlaced) {
        const uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : passes)
            addImage(p[0], p[1], p[2], p[3]);
    } else {
        addImage(0, 0, 1, 1);
    }
    PngFile file;
    file.header(w, h, depth, colour, interlaced);
    if (colour == 3) {
        std::vector<uint8_t> palette;
        for (int i = 0; i < (1 << depth); ++i)
            for (int k = 0; k < 3; ++k)
                palette.push_back(static_cast<uint8_t>(i * 53 + k * 91));
        file.chunk("PLTE", palette);
        if (transparency) {
            std::vector<uint8_t> alphas;  // fewer than the palette's: the rest are opaque
            for (int i = 0; i < (1 << depth) / 2 + 1; ++i)
                alphas.push_back(static_cast<uint8_t>(i * 97));
            file.chunk("tRNS", alphas);
        }
    } else if (transparency && (colour == 0 || colour == 2)) {
        std::vector<uint8_t> key;
        for (int k = 0; k < channels; ++k) {
            const uint32_t v = sampleAt(0, 0, k);
            key.push_back(static_cast<uint8_t>(v >> 8));
            key.push_back(static_cast<uint8_t>(v));
        }
        file.chunk("tRNS", key);
    }
    file.end(path, testsupport::deflated(raw));
}

// Every kind of PNG decodes, whole and into rows, to the pixels stb decodes: every colour type at every bit
// depth, with and without transparency, interlaced or not (the window's textures, its icon and the
// screenshots' rows all come from the one decoder).
TEST_F(PictureFilesTest, PngsOfEveryKindDecodeToWhatStbDecodes) {
    struct Kind {
        int colour;
        std::vector<int> depths;
    };
    const Kind kinds[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    for (const Kind& kind : kinds)
        for (int depth : kind.depths)
            for (bool interlaced : {false, true})
                for (bool transparency : {false, true}) {
                    const std::string name = "kind_" + std::to_string(kind.colour) + "_" +
                                             std::to_string(depth) + (interlaced ? "_i" : "") +
                                             (transparency ? "_t" : "") + ".png";
                    SCOPED_TRACE(name);
                    const std::string path = dir_ + "/" + name;
                    writePngOfKind(path, 19, 13, kind.colour, depth, interlaced, transparency);
                    int w = 0, h = 0, n = 0;
                    unsigned char* want = stbi_load(path.c_str(), &w, &h, &n, 4);
                    ASSERT_NE(want, nullptr);
                    eng::PictureRows rows;
                    EXPECT_TRUE(rowsMatchTheFullDecode(engine().pictures().get(name), 19, 13, rows));
                    for (int y = 0; y < h && !rows.empty(); ++y)
                        EXPECT_EQ(std::memcmp(rows.row(y), want + static_cast<size_t>(y) * w * 4, w * 4u), 0)
                            << "row " << y;
                    stbi_image_free(want);
                }
}

// A file cut short (in its stream, or before it), a garbled stream or an unknown row filter decodes to
// nothing, with a log line, and draws nothing.
TEST_F(PictureFilesTest, ABrokenPngDecodesToNothing) {
    struct Case {
        const char* name;
        size_t keep;
        bool garble;
        std::vector<int> filters;
    };
    const Case cases[] = {
        {"cut.png", 300, false, {1}},
        {"headonly.png", 33 + 21, false, {1}},
        {"garbled.png", SIZE_MAX, true, {1}},
        {"filter.png", SIZE_MAX, false, {1, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFilteredPng(dir_ + "/" + c.name, 40, 30, 4, c.filters, c.keep, c.garble);
        eng::PictureRows rows;
        EXPECT_FALSE(codec.decode(*engine().pictures().get(c.name), rows));
        EXPECT_TRUE(rows.empty());
    }
}

// A w x h JPEG of the colours `at` gives (RGB, or grey from their red when `grey`), cut to `keep` bytes.
void writeJpeg(const std::string& path, int w, int h, bool grey, const std::function<Colour(int, int)>& at,
               size_t keep = SIZE_MAX) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Colour c = at(x, y);
            const uint8_t rgb[3] = {c.r, c.g, c.b};
            std::memcpy(&row[static_cast<size_t>(x) * info.input_components], rgb, info.input_components);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes, 1, std::min<size_t>(keep, size), f);
    std::fclose(f);
    std::free(bytes);
}

// A JPEG (the game's backgrounds) is read row by row into the rows kept, the same as its whole decode, in
// its colours and opaque, in colour or grey; a cut or garbled one decodes to nothing, with a line saying so.
TEST_F(PictureFilesTest, JpegsAreReadRowByRowInTheirColours) {
    const auto bands = [](int x, int y) { return y >= 24 && y < 32 ? kGreen : x < 32 ? kRed : kBlue; };
    const auto grey = [](int, int y) { return Colour{static_cast<uint8_t>(y * 4), 0, 0, 255}; };
    const struct {
        const char* name;
        bool grey;
        std::function<Colour(int, int)> at;
        std::vector<std::pair<int, int>> probes;
    } cases[] = {
        {"bands.jpg", false, bands, {{8, 8}, {56, 8}, {16, 28}, {50, 36}}},
        {"grey.jpg", true, grey, {{8, 8}, {40, 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeJpeg(dir_ + "/" + c.name, 64, 40, c.grey, c.at);
        eng::PictureRows rows;
        ASSERT_TRUE(rowsMatchTheFullDecode(engine().pictures().get(c.name), 64, 40, rows));
        for (const auto& [x, y] : c.probes) {
            const uint8_t* px = rows.row(y) + x * 4;
            Colour want = c.at(x, y);
            if (c.grey) want = {want.r, want.r, want.r, 255};
            EXPECT_TRUE(near({px[0], px[1], px[2], px[3]}, want, 12))
                << x << ", " << y << ": " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
            EXPECT_EQ(px[3], 255);
        }
    }
    const struct {
        const char* name;
        size_t keep;
    } broken[] = {{"cut.jpg", 300}, {"head.jpg", 20}};
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        writeJpeg(dir_ + "/" + b.name, 64, 40, false, bands, b.keep);
        eng::PictureRows rows;
        std::string why;
        EXPECT_FALSE(codec.decode(*engine().pictures().get(b.name), rows, &why));
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(why, std::string("cannot decode picture \"") + b.name + "\"");
        eng::DecodedPicture full;
        EXPECT_FALSE(codec.decode(*engine().pictures().get(b.name), full));
        EXPECT_TRUE(full.rgba.empty());
    }
}

}  // namespace
