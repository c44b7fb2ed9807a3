#include "engine/render/picture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The browser's build has no zlib nor libjpeg (emscripten's ports are fetched from the network): there every
// picture goes through stb's decoder.
#ifndef PANIPURI_WEB
#include <jpeglib.h>
#include <zlib.h>

#include <csetjmp>
#endif

#include "engine/base/log.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
// stb reads the PNGs that are not 8-bit RGBA; the JPEGs too in the browser's build (libjpeg reads them
// elsewhere).
#define STBI_ONLY_PNG
#ifdef PANIPURI_WEB
#define STBI_ONLY_JPEG
#endif
#define STBI_NO_STDIO_WARNINGS
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace eng {
namespace {

uint32_t bigEndian(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

bool readPngSize(std::FILE* f, Size& size) {
    unsigned char h[24];
    if (std::fread(h, 1, sizeof h, f) != sizeof h) return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (h[i] != sig[i]) return false;
    if (h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R') return false;
    size = Size(bigEndian(h + 16, 4), bigEndian(h + 20, 4));
    return true;
}

// Walks the JPEG markers up to the first start-of-frame, which holds the size.
bool readJpegSize(std::FILE* f, Size& size) {
    unsigned char m[2];
    if (std::fread(m, 1, 2, f) != 2 || m[0] != 0xFF || m[1] != 0xD8) return false;
    for (int guard = 0; guard < 1000; ++guard) {
        int c = std::fgetc(f);
        while (c == 0xFF)
            c = std::fgetc(f);
        if (c == EOF) return false;
        const int marker = c;
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
        unsigned char len[2];
        if (std::fread(len, 1, 2, f) != 2) return false;
        const long length = static_cast<long>(bigEndian(len, 2));
        if (length < 2) return false;
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            unsigned char sof[5];
            if (std::fread(sof, 1, 5, f) != 5) return false;
            size = Size(bigEndian(sof + 3, 2), bigEndian(sof + 1, 2));
            return true;
        }
        if (std::fseek(f, length - 2, SEEK_CUR) != 0) return false;
    }
    return false;
}

}  // namespace

bool readPictureSize(const std::string& path, Size& size) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = readPngSize(f, size);
    if (!ok) {
        std::rewind(f);
        ok = readJpegSize(f, size);
    }
    std::fclose(f);
    return ok;
}

void Pictures::setFolders(std::vector<std::string> folders) {
    folders_ = std::move(folders);
    clear();
}

std::string Pictures::findFile(const std::string& name) const {
    // Asset names are plain names inside the asset folders.
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) return {};
    for (const std::string& folder : folders_) {
        std::string path = folder + "/" + name;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    }
    return {};
}

const Picture* Pictures::get(const std::string& name) {
    auto it = pictures_.find(name);
    if (it != pictures_.end()) return it->second.get();
    auto picture = std::make_unique<Picture>();
    picture->name = name;
    resolve(*picture, true);
    const Picture* p = picture.get();
    pictures_.emplace(name, std::move(picture));
    return p;
}

void Pictures::resolve(Picture& picture, bool log) const {
    picture.path = findFile(picture.name);
    picture.size = Size();
    picture.found = false;
    struct stat st;
    if (picture.path.empty()) {
        if (log) logAt(kLogWarn, "assets", "missing picture \"%s\"", picture.name.c_str());
    } else if (::stat(picture.path.c_str(), &st) == 0 && st.st_size > kMostPictureFileBytes) {
        if (log)
            logAt(kLogWarn, "assets", "picture \"%s\" is too large a file: %lld bytes (at most %lld)",
                  picture.name.c_str(), static_cast<long long>(st.st_size), kMostPictureFileBytes);
    } else if (readPictureSize(picture.path, picture.size)) {
        if (pictureSizeAllowed(picture.size.width, picture.size.height)) {
            picture.found = true;
        } else {
            if (log)
                logAt(kLogWarn, "assets", "picture \"%s\" is too large: %.0f x %.0f (at most %d x %d)",
                      picture.name.c_str(), picture.size.width, picture.size.height, kMaxPictureSide,
                      kMaxPictureSide);
            picture.size = Size();
        }
    } else {
        if (log) logAt(kLogWarn, "assets", "unreadable picture \"%s\"", picture.name.c_str());
        picture.size = Size();
    }
}

// Sprites hold their pictures by address: a picture is never destroyed while the engine lives, only looked
// up again in place (the renderer sees its new path and decodes it afresh).
void Pictures::clear() {
    for (auto& [name, picture] : pictures_)
        resolve(*picture, false);
}

// --- decoding --------------------------------------------------------------------------------------------

namespace {

// Says why a picture cannot be decoded: in the log, or into `kept` for a caller that logs it itself (pictures
// decoded side by side on other threads, whose lines the game thread logs in order).
__attribute__((format(printf, 2, 3))) void reportFailure(std::string* kept, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    if (kept) {
        char line[512];
        std::vsnprintf(line, sizeof line, fmt, args);
        kept->assign(line);
    } else {
        logAtV(kLogWarn, "render", fmt, args);
    }
    va_end(args);
}

// A file that grew past the limit since it was looked up is not read either.
bool fileSizeAllowed(const Picture& picture, std::string* failure) {
    struct stat st;
    if (::stat(picture.path.c_str(), &st) != 0 || st.st_size <= kMostPictureFileBytes) return true;
    reportFailure(failure, "picture \"%s\" is too large a file to decode: %lld bytes (at most %lld)",
                  picture.name.c_str(), static_cast<long long>(st.st_size), kMostPictureFileBytes);
    return false;
}

// The picture's pixels as RGBA8 in a buffer made by malloc, or null (with the line saying why reported).
uint8_t* loadRgba(const Picture& picture, int& width, int& height, std::string* failure) {
    int w = 0, h = 0, n = 0;
    // The size is checked before decoding: the file may have changed since its header was read.
    if (stbi_info(picture.path.c_str(), &w, &h, &n) && !pictureSizeAllowed(w, h)) {
        reportFailure(failure, "picture \"%s\" is too large to decode: %d x %d (at most %d x %d)",
                      picture.name.c_str(), w, h, kMaxPictureSide, kMaxPictureSide);
        return nullptr;
    }
    unsigned char* data = stbi_load(picture.path.c_str(), &w, &h, &n, 4);
    if (!data) {
        reportFailure(failure, "cannot decode picture \"%s\"", picture.name.c_str());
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

uint64_t rowHash(const uint8_t* p, size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        h = (h ^ v) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h ^ (h >> 32);
}

}  // namespace

// --- PNGs inflated row by row -----------------------------------------------------------------------------

#ifndef PANIPURI_WEB
namespace {

enum class RowRead { Done, Failed, OtherKind };

// Undoes row filter `type` of one row of 4-byte pixels in place, given the row above (already unfiltered;
// zeros above the first row).
bool unfilterRow(int type, uint8_t* row, const uint8_t* above, size_t n) {
    constexpr size_t kPixel = 4;
    switch (type) {
        case 0:  // none
            return true;
        case 1:  // sub
            for (size_t i = kPixel; i < n; ++i)
                row[i] = static_cast<uint8_t>(row[i] + row[i - kPixel]);
            return true;
        case 2:  // up
            for (size_t i = 0; i < n; ++i)
                row[i] = static_cast<uint8_t>(row[i] + above[i]);
            return true;
        case 3:  // average
            for (size_t i = 0; i < n; ++i) {
                const int left = i >= kPixel ? row[i - kPixel] : 0;
                row[i] = static_cast<uint8_t>(row[i] + ((left + above[i]) >> 1));
            }
            return true;
        case 4:  // Paeth
            for (size_t i = 0; i < n; ++i) {
                const int a = i >= kPixel ? row[i - kPixel] : 0, b = above[i],
                          c = i >= kPixel ? above[i - kPixel] : 0;
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                row[i] = static_cast<uint8_t>(row[i] + predicted);
            }
            return true;
        default:
            return false;
    }
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok;
}

struct Inflater {
    z_stream stream{};
    bool ready = false;
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

// Reads an 8-bit RGBA PNG without interlacing into `out`, one row at a time; answers OtherKind, having read
// nothing into `out`, for any other file.
RowRead readRgbaPng(const Picture& picture, PictureRows& out, std::string* failure) {
    std::vector<uint8_t> file;
    if (!readWholeFile(picture.path, file)) return RowRead::OtherKind;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const uint8_t* p = file.data();
    const uint8_t* const end = p + file.size();
    if (file.size() < 8 + 8 + 13 + 4 || std::memcmp(p, kSignature, 8) != 0) return RowRead::OtherKind;
    p += 8;
    if (bigEndian(p, 4) != 13 || std::memcmp(p + 4, "IHDR", 4) != 0) return RowRead::OtherKind;
    const uint8_t* header = p + 8;
    const uint32_t width = bigEndian(header, 4), height = bigEndian(header + 4, 4);
    const bool rgba8 =
        header[8] == 8 && header[9] == 6 && header[10] == 0 && header[11] == 0 && header[12] == 0;
    if (!rgba8 || width == 0 || height == 0) return RowRead::OtherKind;
    if (!pictureSizeAllowed(width, height)) {
        reportFailure(failure, "picture \"%s\" is too large to decode: %u x %u (at most %d x %d)",
                      picture.name.c_str(), width, height, kMaxPictureSide, kMaxPictureSide);
        return RowRead::Failed;
    }
    p += 8 + 13 + 4;

    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> lines(2 * (stride + 1), 0);  // this row (its filter byte first) and the one above
    uint8_t* line = lines.data();
    uint8_t* above = line + stride + 1;
    size_t filled = 0;
    uint32_t rows = 0;
    Inflater inflater;
    z_stream& z = inflater.stream;
    if (inflateInit(&z) != Z_OK) return RowRead::Failed;
    inflater.ready = true;
    // The stream's checksum is not worked out (as stb's decoder does not): a broken stream still fails to
    // inflate, and the sum was a fifth of the decoding's time.
    inflateValidate(&z, 0);
    out.start(static_cast<int>(width), static_cast<int>(height));
    bool ended = false;  // the compressed stream's end was read
    while (rows < height && !ended) {
        if (end - p < 12) break;  // no chunk left: the file is cut short
        const uint32_t length = bigEndian(p, 4);
        if (length > static_cast<size_t>(end - p) - 12) break;
        const uint8_t* data = p + 8;
        const bool idat = std::memcmp(p + 4, "IDAT", 4) == 0;
        if (std::memcmp(p + 4, "IEND", 4) == 0) break;
        p = data + length + 4;
        if (!idat) continue;
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = length;
        while (z.avail_in > 0 && rows < height) {
            z.next_out = line + filled;
            z.avail_out = static_cast<uInt>(stride + 1 - filled);
            const uInt before = z.avail_in + z.avail_out;
            const int status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                reportFailure(failure, "cannot decode picture \"%s\": %s", picture.name.c_str(),
                              z.msg ? z.msg : "bad compressed data");
                out = PictureRows{};
                return RowRead::Failed;
            }
            filled = stride + 1 - z.avail_out;
            if (filled == stride + 1) {
                if (!unfilterRow(line[0], line + 1, above + 1, stride)) {
                    reportFailure(failure, "cannot decode picture \"%s\": unknown row filter %d",
                                  picture.name.c_str(), line[0]);
                    out = PictureRows{};
                    return RowRead::Failed;
                }
                out.addRow(line + 1);
                std::swap(line, above);
                filled = 0;
                ++rows;
            }
            if (status == Z_STREAM_END) {
                ended = true;
                break;
            }
            if (z.avail_in + z.avail_out == before) break;  // no progress: more input is needed
        }
    }
    if (!out.finish()) {
        reportFailure(failure, "cannot decode picture \"%s\": it ends after %u of its %u rows",
                      picture.name.c_str(), rows, height);
        return RowRead::Failed;
    }
    return RowRead::Done;
}

// --- JPEGs read row by row ---------------------------------------------------------------------------------

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to where the
// reading started. Its warnings (corrupt data it would fill in with grey) make the picture undecodable, as
// stb's decoder found such files.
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
template <class Rows>
bool readJpegRows(JpegReading* r, std::FILE* file, Rows* rows) {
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

// A JPEG's rows handed to `rows`, with the line saying why reported when it cannot be decoded; a file that
// is not a JPEG is left to stb.
template <class Rows>
RowRead readJpeg(const Picture& picture, Rows& rows, std::string* failure) {
    std::FILE* file = std::fopen(picture.path.c_str(), "rb");
    if (!file) return RowRead::OtherKind;
    unsigned char magic[3] = {};
    if (std::fread(magic, 1, 3, file) != 3 || magic[0] != 0xFF || magic[1] != 0xD8 || magic[2] != 0xFF) {
        std::fclose(file);
        return RowRead::OtherKind;
    }
    std::rewind(file);
    auto reading = std::make_unique<JpegReading>();
    const bool ok = readJpegRows(reading.get(), file, &rows);
    if (reading->created) jpeg_destroy_decompress(&reading->info);
    std::fclose(file);
    if (ok) return RowRead::Done;
    if (reading->tooLarge)
        reportFailure(failure, "picture \"%s\" is too large to decode: %d x %d (at most %d x %d)",
                      picture.name.c_str(), reading->width, reading->height, kMaxPictureSide,
                      kMaxPictureSide);
    else
        reportFailure(failure, "cannot decode picture \"%s\"", picture.name.c_str());
    return RowRead::Failed;
}

// The answer of a decode a row reader took on: `out` left empty when it failed.
template <class Decoded>
bool settle(RowRead read, Decoded& out) {
    if (read == RowRead::Failed) out = Decoded{};
    return read == RowRead::Done;
}

// The rows into a picture's distinct rows, or into one buffer of all of them.
struct IntoPictureRows {
    PictureRows& out;
    void start(int width, int height) { out.start(width, height); }
    void add(const uint8_t* row) { out.addRow(row); }
};
struct IntoBuffer {
    DecodedPicture& out;
    size_t at = 0;
    void start(int width, int height) {
        out.width = width;
        out.height = height;
        out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    }
    void add(const uint8_t* row) {
        const size_t n = static_cast<size_t>(out.width) * 4;
        std::memcpy(out.rgba.data() + at, row, n);
        at += n;
    }
};

}  // namespace
#endif

bool decodePicture(const Picture& picture, DecodedPicture& out, std::string* failure) {
    out = DecodedPicture{};
    if (!fileSizeAllowed(picture, nullptr)) return false;
#ifndef PANIPURI_WEB
    IntoBuffer rows{out};
    if (const RowRead read = readJpeg(picture, rows, failure); read != RowRead::OtherKind)
        return settle(read, out);
#endif
    int w = 0, h = 0;
    uint8_t* data = loadRgba(picture, w, h, failure);
    if (!data) return false;
    out.width = w;
    out.height = h;
    out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

bool decodePicture(const Picture& picture, PictureRows& out, std::string* failure) {
    out = PictureRows{};
    if (!fileSizeAllowed(picture, failure)) return false;
#ifndef PANIPURI_WEB
    RowRead read = readRgbaPng(picture, out, failure);
    if (read == RowRead::OtherKind) {
        IntoPictureRows rows{out};
        read = readJpeg(picture, rows, failure);
        if (read == RowRead::Done && !out.finish()) read = RowRead::Failed;
    }
    if (read != RowRead::OtherKind) return settle(read, out);
#endif
    int w = 0, h = 0;
    uint8_t* data = loadRgba(picture, w, h, failure);
    if (!data) return false;
    out.adopt(data, w, h);
    return true;
}

void PictureRows::Free::operator()(uint8_t* p) const {
    std::free(p);
}

PictureRows::RowTable::RowTable(int height) {
    size_t n = 16;
    while (n < static_cast<size_t>(height) * 2)
        n *= 2;
    slots.resize(n);
}

// Rows are looked up among the distinct rows kept so far by a hash, then byte for byte.
uint32_t PictureRows::findOrAdd(RowTable& table, const uint8_t* rgba, size_t rowBytes, const uint8_t* row,
                                uint64_t hash, size_t kept, bool& added) {
    const size_t mask = table.slots.size() - 1;
    size_t i = hash & mask;
    for (; table.slots[i].row != UINT32_MAX; i = (i + 1) & mask)
        if (table.slots[i].hash == hash &&
            std::memcmp(rgba + table.slots[i].row * rowBytes, row, rowBytes) == 0)
            break;
    added = table.slots[i].row == UINT32_MAX;
    if (added) table.slots[i] = {hash, static_cast<uint32_t>(kept)};
    return table.slots[i].row;
}

// A new row moves down to the next free place in the same buffer, which never overtakes the row being read.
void PictureRows::adopt(uint8_t* rgba, int width, int height) {
    table_.reset();
    pixels_.reset(rgba);
    width_ = width;
    height_ = height;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    rowStart_.assign(static_cast<size_t>(height), 0);
    RowTable table(height);
    size_t kept = 0;
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        const uint8_t* src = rgba + y * rowBytes;
        bool added = false;
        const uint32_t place = findOrAdd(table, rgba, rowBytes, src, rowHash(src, rowBytes), kept, added);
        if (added) {
            if (kept != y) std::memcpy(rgba + kept * rowBytes, src, rowBytes);
            ++kept;
        }
        rowStart_[y] = static_cast<uint32_t>(place * rowBytes);
    }
    distinctRows_ = kept;
    addedRows_ = height;
    if (kept < static_cast<size_t>(height)) {
        // Shrinking keeps the block where it is, or moves it without a copy of more than it keeps.
        if (void* smaller = std::realloc(rgba, kept * rowBytes)) {
            (void)pixels_.release();
            pixels_.reset(static_cast<uint8_t*>(smaller));
        }
    }
}

void PictureRows::start(int width, int height) {
    *this = PictureRows{};
    width_ = width;
    height_ = height;
    rowStart_.assign(static_cast<size_t>(height), 0);
    table_ = std::make_unique<RowTable>(height);
}

void PictureRows::addRow(const uint8_t* rgba) {
    if (!table_ || addedRows_ >= height_) return;
    const size_t rowBytes = static_cast<size_t>(width_) * 4;
    const uint64_t hash = rowHash(rgba, rowBytes);
    bool added = false;
    const uint32_t place = findOrAdd(*table_, pixels_.get(), rowBytes, rgba, hash, distinctRows_, added);
    if (added) {
        if (distinctRows_ == capacityRows_) {
            // Room grows by half again (from 16 rows), never past the picture's height.
            const size_t rows =
                std::min(static_cast<size_t>(height_), std::max<size_t>(16, capacityRows_ * 3 / 2));
            void* bigger = std::realloc(pixels_.get(), rows * rowBytes);
            if (!bigger) std::abort();
            (void)pixels_.release();
            pixels_.reset(static_cast<uint8_t*>(bigger));
            capacityRows_ = rows;
        }
        std::memcpy(pixels_.get() + distinctRows_ * rowBytes, rgba, rowBytes);
        ++distinctRows_;
    }
    rowStart_[static_cast<size_t>(addedRows_)] = static_cast<uint32_t>(place * rowBytes);
    ++addedRows_;
}

bool PictureRows::finish() {
    table_.reset();
    if (addedRows_ != height_ || height_ == 0) {
        *this = PictureRows{};
        return false;
    }
    const size_t keep = distinctRows_ * static_cast<size_t>(width_) * 4;
    if (distinctRows_ < capacityRows_) {
        if (void* smaller = std::realloc(pixels_.get(), keep)) {
            (void)pixels_.release();
            pixels_.reset(static_cast<uint8_t*>(smaller));
        }
    }
    capacityRows_ = distinctRows_;
    return true;
}

}  // namespace eng
