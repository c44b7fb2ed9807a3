// The band pool and the PNG writer that deflates on it: every band done once, whatever the threads; the
// same file's bytes with or without threads or strips kept from the last image, and the pixels read back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/band_pool.h"
#include "engine/render/screenshot.h"
#include "tests/support/stb_image_reader.h"

namespace {

TEST(BandPoolTest, EveryBandIsDoneOnceWhateverTheThreads) {
    for (int threads : {0, 1, 3}) {
        eng::BandPool pool(threads);
        EXPECT_EQ(pool.threads(), threads);
        for (int count : {0, 1, 7, 200}) {
            std::vector<std::atomic<int>> done(static_cast<size_t>(count));
            pool.run(count, [&](int i) { done[static_cast<size_t>(i)].fetch_add(1); });
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(done[static_cast<size_t>(i)].load(), 1)
                    << threads << " threads, band " << i << " of " << count;
        }
    }
}

// Two threads hand the pool batches at once (the game thread and another): both batches finish.
TEST(BandPoolTest, TwoCallersShareThePool) {
    eng::BandPool pool(2);
    std::vector<std::atomic<int>> a(500), b(500);
    std::thread other([&] {
        for (int round = 0; round < 20; ++round)
            pool.run(25, [&](int i) { a[static_cast<size_t>(round * 25 + i)].fetch_add(1); });
    });
    for (int round = 0; round < 20; ++round)
        pool.run(25, [&](int i) { b[static_cast<size_t>(round * 25 + i)].fetch_add(1); });
    other.join();
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].load(), 1);
        EXPECT_EQ(b[i].load(), 1);
    }
}

class PngWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("panipuri-png-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // An image of flat colour and noise: rows that repeat, and rows that do not.
    static std::vector<uint8_t> image(int w, int h, uint32_t seed) {
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        uint32_t x = seed;
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < w * 4; ++i) {
                x = x * 1664525u + 1013904223u;
                rgba[static_cast<size_t>(y) * w * 4 + i] =
                    (y / 5) % 2 ? static_cast<uint8_t>(x >> 24) : static_cast<uint8_t>(40 * (i % 4) + y);
            }
        return rgba;
    }

    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Writes the image and answers the file's bytes.
    std::string write(const std::vector<uint8_t>& rgba, int w, int h, eng::BandPool* pool) {
        const std::string path = (dir_ / "out.png").string();
        EXPECT_TRUE(eng::writePng(path, w, h, rgba.data(), pool));
        return read(path);
    }

    // Writes the image with strips of `strips`: those listed in `kept` kept from its last image, the others
    // taken from the pixels. Answers the file's bytes, or "" when it cannot be written.
    std::string writeStrips(eng::PngStrips& strips, const std::vector<uint8_t>& rgba, int w, int h,
                            bool opaque, const std::vector<int>& kept) {
        strips.begin(w, h, opaque);
        const size_t stride = static_cast<size_t>(w) * 4;
        for (int i = 0; i < strips.count(); ++i) {
            if (std::find(kept.begin(), kept.end(), i) != kept.end()) {
                if (!strips.keep(i)) return "";
                continue;
            }
            const uint8_t* rows = rgba.data() + stride * static_cast<size_t>(i * eng::PngStrips::kRows);
            strips.take(i, i > 0 ? rows - stride : nullptr, rows, stride);
        }
        const std::string path = (dir_ / "strips.png").string();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const bool ok = strips.write(file);
        std::fclose(file);
        return ok ? read(path) : "";
    }

    // Reads the file back with stb's decoder (which checks the stream's Adler-32).
    static std::vector<uint8_t> readBack(const std::string& bytes, int& w, int& h) {
        int n = 0;
        unsigned char* data = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                    static_cast<int>(bytes.size()), &w, &h, &n, 4);
        if (!data) return {};
        std::vector<uint8_t> rgba(data, data + static_cast<size_t>(w) * h * 4);
        stbi_image_free(data);
        return rgba;
    }

    // Every chunk's CRC holds and the rows inflate, the stream's Adler-32 checked, to h filtered rows of
    // `channels` bytes a pixel.
    static bool wellFormed(const std::string& bytes, int w, int h, int channels = 4) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        size_t at = 8;
        std::vector<unsigned char> stream;
        while (at + 12 <= bytes.size()) {
            const uint32_t length =
                (uint32_t{p[at]} << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
            if (at + 12 + length > bytes.size()) return false;
            const uint32_t crc = static_cast<uint32_t>(crc32(0, p + at + 4, length + 4));
            const unsigned char* tail = p + at + 8 + length;
            if (crc != ((uint32_t{tail[0]} << 24) | (tail[1] << 16) | (tail[2] << 8) | tail[3])) return false;
            if (std::string(bytes, at + 4, 4) == "IDAT") stream.insert(stream.end(), p + at + 8, tail);
            at += 12 + length;
        }
        std::vector<unsigned char> rows(static_cast<size_t>(h) * (w * channels + 1) + 1);
        uLongf size = rows.size();
        return at == bytes.size() && uncompress(rows.data(), &size, stream.data(), stream.size()) == Z_OK &&
               size == rows.size() - 1;
    }

    std::filesystem::path dir_;
};

// Sizes around the strips of 32 rows: one row, one strip and a row, several strips and a short one.
TEST_F(PngWriterTest, TheBytesDoNotDependOnTheThreadsAndThePixelsComeBack) {
    struct Case {
        int w, h;
    };
    eng::BandPool pool(3);
    for (const Case& c : {Case{1, 1}, Case{5, 33}, Case{300, 100}, Case{1024, 64}}) {
        const std::vector<uint8_t> rgba = image(c.w, c.h, 7);
        const std::string alone = write(rgba, c.w, c.h, nullptr);
        EXPECT_EQ(write(rgba, c.w, c.h, &pool), alone) << c.w << " x " << c.h;
        EXPECT_TRUE(wellFormed(alone, c.w, c.h)) << c.w << " x " << c.h;
        int w = 0, h = 0;
        EXPECT_EQ(readBack(alone, w, h), rgba) << c.w << " x " << c.h;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

// After one image, the next is written as if alone when the strips whose rows did not change are kept: a
// changed row is in its own strip, and in the strip below too when it is a strip's last row (the row below
// is filtered by it). A strip is kept only from an image of the same size and kind, and an image with a
// strip neither taken nor kept is not written.
TEST_F(PngWriterTest, StripsKeptFromTheLastImageMakeTheSameFile) {
    const int w = 64, h = 100;  // strips 0..3, the last of 4 rows
    const std::vector<uint8_t> first = image(w, h, 1);
    const struct {
        int row;
        std::vector<int> kept;
    } cases[] = {{0, {1, 2, 3}}, {31, {2, 3}}, {32, {0, 2, 3}}, {99, {0, 1, 2}}};
    for (const auto& c : cases) {
        std::vector<uint8_t> next = first;
        next[static_cast<size_t>(c.row) * w * 4 + 9] ^= 0x5a;
        eng::PngStrips strips;
        writeStrips(strips, first, w, h, false, {});
        const std::string kept = writeStrips(strips, next, w, h, false, c.kept);
        EXPECT_EQ(kept, write(next, w, h, nullptr)) << "row " << c.row;
        EXPECT_TRUE(wellFormed(kept, w, h)) << "row " << c.row;
        int rw = 0, rh = 0;
        EXPECT_EQ(readBack(kept, rw, rh), next) << "row " << c.row;
    }
    eng::PngStrips strips;
    EXPECT_EQ(writeStrips(strips, first, w, h, false, {0}), "");  // no last image
    writeStrips(strips, first, w, h, false, {});
    const std::vector<uint8_t> wide = image(h, w, 1);
    EXPECT_EQ(writeStrips(strips, wide, h, w, false, {0}), "");  // another size
    writeStrips(strips, first, w, h, false, {});
    EXPECT_EQ(writeStrips(strips, first, w, h, true, {0}), "");  // RGB after RGBA
    strips.begin(w, h, true);
    std::FILE* file = std::fopen((dir_ / "missing.png").string().c_str(), "wb");
    EXPECT_FALSE(strips.write(file));  // no strip taken or kept
    std::fclose(file);
}

// An image without a translucent pixel is written as RGB and reads back the same, opaque; one translucent
// pixel keeps the whole image RGBA.
TEST_F(PngWriterTest, AnOpaqueImageIsWrittenAsRgbAndATranslucentOneAsRgba) {
    const int w = 40, h = 70;
    std::vector<uint8_t> opaque = image(w, h, 3);
    for (size_t i = 3; i < opaque.size(); i += 4)
        opaque[i] = 255;
    std::vector<uint8_t> translucent = opaque;
    translucent[(static_cast<size_t>(h - 1) * w + 5) * 4 + 3] = 128;  // in the last strip only
    struct Case {
        const std::vector<uint8_t>* rgba;
        char colourType;
        int channels;
    };
    eng::BandPool pool(2);
    for (const Case& c : {Case{&opaque, 2, 3}, Case{&translucent, 6, 4}}) {
        const std::string bytes = write(*c.rgba, w, h, &pool);
        EXPECT_EQ(bytes, write(*c.rgba, w, h, nullptr));
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(bytes[25], c.colourType);  // IHDR's colour type
        EXPECT_TRUE(wellFormed(bytes, w, h, c.channels));
        int rw = 0, rh = 0;
        EXPECT_EQ(readBack(bytes, rw, rh), *c.rgba);
    }
}

}  // namespace
