// Builds the game's asset folder: renders every picture of the manifest from its SVG drawing (librsvg on
// cairo) at the size the screens need, copies the sounds and particle descriptions beside them, and removes
// asset files that are no longer part of the pack.
//
//   make_assets MANIFEST DRAWINGS OUTDIR [--copy DIR]...
//
// DRAWINGS holds the drawings (NAME.svg) and their shared pieces (parts/NAME.svg). Text in a drawing is set
// with the installed fonts; a text that no installed font can show stops the build with the characters that
// are missing, rather than drawing boxes; a text that does not sit well inside the shape it names
// (data-fit="ID": a margin on every side, centred) stops it with where the text's ink lies. Every file is
// written under a temporary name and renamed into place, so a reader never sees half a file.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <stb/stb_image_write.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/asset_manifest.h"
#include "tools/svg_template.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode, so line endings arrive unchanged, and replaces `text`.
// False means the file could not be opened or the read broke off; the part loader in main passes
// that result straight on to the template code.
bool readText(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    // An empty file sets the fail bit on `s`, not the bad bit on `in`, so it still counts as read
    // and gives an empty text.
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

// The code points of a UTF-8 string (a bad byte stands for itself).
std::vector<uint32_t> codePoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many continuation bytes follow. A stray continuation byte (0x80
        // to 0xBF) falls through to 0 and is kept as its own value.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Keeps just the payload bits of the lead byte; each following byte adds six more. For C3
        // A9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
        uint32_t v = more == 3 ? c & 0x07 : more == 2 ? c & 0x0F : more == 1 ? c & 0x1F : c;
        size_t j = i + 1;
        // The bound on `j` stops a sequence cut off by the end of the string from reading past it.
        for (; more > 0 && j < s.size(); --more, ++j)
            v = (v << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
        out.push_back(v);
        i = j;
    }
    return out;
}

// Walks the tree depth first and gathers one string per outermost `text` element. Nested elements
// such as tspans add to that same string, so a label split over several spans is later checked as
// a whole.
void collectText(const pugi::xml_node& node, bool inText, std::vector<std::string>& texts) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            // `back()` is valid here because `inText` becomes true only after an entry has been
            // added for the enclosing element.
            if (inText) texts.back() += child.value();
        } else if (child.type() == pugi::node_element) {
            const bool isText = std::string(child.name()) == "text";
            if (isText && !inText) texts.emplace_back();
            collectText(child, inText || isText, texts);
        }
    }
}

// The characters of `text` that no installed font has; empty when one font shows the whole text.
std::string missingCharacters(const std::string& text) {
    std::vector<uint32_t> chars;
    // Spaces, tabs and line breaks need no glyph, so they are left out; a text of nothing else
    // counts as covered.
    for (uint32_t c : codePoints(text))
        if (c > ' ') chars.push_back(c);
    if (chars.empty()) return {};
    // Asks fontconfig for the fonts whose character set contains every wanted character, and needs
    // just one match. A font having some of them does not count.
    auto coveredBySomeFont = [](const std::vector<uint32_t>& wanted) {
        FcCharSet* set = FcCharSetCreate();
        for (uint32_t c : wanted)
            FcCharSetAddChar(set, c);
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddCharSet(pattern, FC_CHARSET, set);
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
        const bool found = fonts && fonts->nfont > 0;
        if (fonts) FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        // The pattern holds its own reference to the character set, so both are released here, on
        // the single path out of the lambda.
        FcPatternDestroy(pattern);
        FcCharSetDestroy(set);
        return found;
    };
    // The whole text is tried first, and the search character by character runs only to explain a
    // failure. A character that occurs twice in the text is then listed twice.
    if (coveredBySomeFont(chars)) return {};
    std::string missing;
    for (uint32_t c : chars) {
        if (coveredBySomeFont({c})) continue;
        char hex[16];
        std::snprintf(hex, sizeof hex, " U+%04X", c);
        missing += hex;
    }
    // Reached only when no single font covers the text, so the result must not be empty even if
    // every character was found somewhere: fontsCover takes an empty string as success.
    return missing.empty() ? " (each character has a font, but none has them all)" : missing;
}

// Checks the drawing's text against the installed fonts; false with `error` naming what cannot be shown.
bool fontsCover(const std::string& svg, std::string& error) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(svg.data(), svg.size());
    if (!parsed) {
        error = std::string("not well-formed SVG: ") + parsed.description() + " at byte " +
                std::to_string(parsed.offset);
        return false;
    }
    std::vector<std::string> texts;
    collectText(doc, false, texts);
    for (const std::string& t : texts) {
        const std::string missing = missingCharacters(t);
        if (!missing.empty()) {
            error =
                "no installed font has the characters" + missing + " of the text \"" + t +
                "\" (install a font package that covers its script, e.g. fonts-noto-core or fonts-noto-cjk)";
            return false;
        }
    }
    return true;
}

// Words must sit well inside the shape they are set on: every <text> names that shape by its id
// (data-fit="ID"), and its rendered ink, outline included, keeps kTextMargin points inside the shape's box
// on every side, centred on it within kTextCentring points both ways.
constexpr double kTextMargin = 14;
constexpr double kTextCentring = 3;

std::string textOf(const pugi::xml_node& node) {
    std::string out;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += child.value();
        else if (child.type() == pugi::node_element)
            out += textOf(child);
    }
    return out;
}

void findTexts(pugi::xml_node node, std::vector<pugi::xml_node>& texts) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        if (std::string(child.name()) == "text")
            texts.push_back(child);
        else
            findTexts(child, texts);
    }
}

std::string pointsText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Checks where every text of the drawing lands when drawn at width x height; false with `error` saying
// which text leaves its shape's margin, on which side and by how much, or is off its centre.
bool textsFit(const std::string& svg, int width, int height, std::string& error) {
    pugi::xml_document doc;
    if (!doc.load_buffer(svg.data(), svg.size())) return true;  // fontsCover has named the fault
    std::vector<pugi::xml_node> texts;
    findTexts(doc, texts);
    if (texts.empty()) return true;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].attribute("data-fit").empty()) {
            error = "the text \"" + textOf(texts[i]) +
                    "\" names no shape it must fit in (data-fit=\"ID\" of the shape under it)";
            return false;
        }
        if (texts[i].attribute("id").empty())
            texts[i].append_attribute("id") = ("fitted-text-" + std::to_string(i)).c_str();
    }
    std::ostringstream marked;
    doc.save(marked, "", pugi::format_raw);
    const std::string source = marked.str();
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(source.data()), source.size(), nullptr);
    if (!handle) return true;  // render() names the fault
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    bool ok = true;
    for (const pugi::xml_node& text : texts) {
        const std::string words = textOf(text);
        const std::string shape = std::string("#") + text.attribute("data-fit").value();
        RsvgRectangle ink{}, box{};
        GError* gerror = nullptr;
        if (!rsvg_handle_get_geometry_for_layer(handle, shape.c_str(), &viewport, &ink, &box, &gerror)) {
            if (gerror) g_error_free(gerror);
            error = "the text \"" + words + "\" is to fit in " + shape + ", which the drawing does not have";
            ok = false;
            break;
        }
        // The text's ink: the text drawn alone, in its place, and the box of the pixels it touches.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        const std::string id = std::string("#") + text.attribute("id").value();
        const bool drawn = rsvg_handle_render_layer(handle, cr, id.c_str(), &viewport, nullptr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        int left = width, top = height, right = -1, bottom = -1;
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; drawn && y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                if ((row[x] >> 24) == 0) continue;
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
        cairo_surface_destroy(surface);
        if (right < 0) continue;  // no ink: nothing to fit
        std::string faults;
        auto side = [&](const char* name, double room) {
            if (room < kTextMargin)
                faults += std::string(faults.empty() ? "" : ", ") + name + " " + pointsText(room) + " points";
        };
        side("left", left - box.x);
        side("right", box.x + box.width - right);
        side("top", top - box.y);
        side("bottom", box.y + box.height - bottom);
        const double offX = (left + right) / 2.0 - (box.x + box.width / 2);
        const double offY = (top + bottom) / 2.0 - (box.y + box.height / 2);
        std::string where = "its ink spans " + pointsText(left) + ".." + pointsText(right) + " x " +
                            pointsText(top) + ".." + pointsText(bottom) + ", " + shape + " " +
                            pointsText(box.x) + ".." + pointsText(box.x + box.width) + " x " +
                            pointsText(box.y) + ".." + pointsText(box.y + box.height);
        if (!faults.empty()) {
            error = "the text \"" + words + "\" does not keep " + pointsText(kTextMargin) +
                    " points inside " + shape + ": room " + faults + " (" + where + ")";
            ok = false;
            break;
        }
        if (std::abs(offX) > kTextCentring || std::abs(offY) > kTextCentring) {
            error = "the text \"" + words + "\" is off the centre of " + shape + " by " + pointsText(offX) +
                    " across and " + pointsText(offY) + " down (" + where + ")";
            ok = false;
            break;
        }
    }
    g_object_unref(handle);
    return ok;
}

// The pixels lie row by row from the top without padding, four bytes each in the order R, G, B, A,
// which is the layout encode hands to stb.
struct Rendered {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;  // straight (not premultiplied) alpha
};

// Renders the SVG to fill the picture's box.
bool render(const std::string& svg, int width, int height, Rendered& out, std::string& error) {
    GError* gerror = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror);
    if (!handle) {
        error = std::string("librsvg cannot read it: ") + (gerror ? gerror->message : "unknown fault");
        if (gerror) g_error_free(gerror);
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &gerror);
    if (!ok) {
        error = std::string("librsvg cannot draw it: ") + (gerror ? gerror->message : "unknown fault");
        if (gerror) g_error_free(gerror);
    }
    cairo_destroy(cr);
    g_object_unref(handle);
    if (ok) {
        // Cairo may still hold pending drawing, so the surface has to be flushed before its pixels
        // are read directly.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Cairo chooses the row length in bytes, so rows are located by the stride and not by
        // width * 4.
        const int stride = cairo_image_surface_get_stride(surface);
        out.width = width;
        out.height = height;
        out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                // ARGB32 is one native-endian 32-bit word with alpha in the top byte, so shifting
                // the word gives the right channels on any byte order.
                const uint32_t px = row[x];
                const unsigned a = px >> 24;
                unsigned char* dst = &out.rgba[(static_cast<size_t>(y) * width + x) * 4];
                // A fully transparent pixel stays at the zeros set by `assign`; this also keeps
                // the division below from dividing by zero.
                if (a == 0) continue;
                // Undoes the premultiplication, rounding to nearest. With a = 128 and v = 64: (64
                // * 255 + 64) / 128 = 128.
                auto straight = [a](unsigned v) { return static_cast<unsigned char>((v * 255 + a / 2) / a); };
                dst[0] = straight((px >> 16) & 0xFF);
                dst[1] = straight((px >> 8) & 0xFF);
                dst[2] = straight(px & 0xFF);
                dst[3] = static_cast<unsigned char>(a);
            }
        }
    }
    // `data` points into the surface, so it can go only after the copy is done.
    cairo_surface_destroy(surface);
    return ok;
}

// Write callback for stb, with the target vector as `context`. It appends because the encoder may
// deliver its output in several pieces.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// A PNG with alpha, or an RGB JPEG with any transparency laid over white.
bool encode(const Rendered& r, bool jpeg, std::vector<unsigned char>& bytes) {
    const int w = r.width, h = r.height;
    if (!jpeg) {
        stbi_write_png_compression_level = 9;
        return stbi_write_png_to_func(appendBytes, &bytes, w, h, 4, r.rgba.data(), w * 4) != 0;
    }
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    // JPEG has no alpha channel, so each pixel is blended with white. Black at alpha 128 gives (0
    // * 128 + 255 * 127) / 255 = 127, and a fully transparent pixel gives 255.
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        const unsigned char* px = &r.rgba[i * 4];
        for (int k = 0; k < 3; ++k)
            rgb[i * 3 + k] = static_cast<unsigned char>((px[k] * px[3] + 255 * (255 - px[3])) / 255);
    }
    return stbi_write_jpg_to_func(appendBytes, &bytes, w, h, 3, rgb.data(), 88) != 0;
}

bool writeFile(const fs::path& path, const std::vector<unsigned char>& bytes) {
    fs::path temp = path;
    // The suffix goes after the full name, so a.png becomes a.png.part in the same folder, and the
    // rename stays within one file system.
    temp += ".part";
    {
        // The inner block closes the stream, and so flushes it, before the file is renamed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

bool readFile(const fs::path& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The kinds of file the pack is made of; only these are ever removed from the output folder.
bool isAssetKind(const fs::path& path) {
    static const std::set<std::string> kinds = {".png", ".jpg", ".mp3", ".wav", ".ogg", ".plist"};
    return kinds.count(path.extension().string()) != 0;
}

// Exit code 2 marks a wrong command line; failures of the build itself return 1.
int usage() {
    std::fprintf(stderr, "usage: make_assets MANIFEST DRAWINGS OUTDIR [--copy DIR]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const fs::path manifestPath = argv[1];
    const fs::path drawings = argv[2];
    const fs::path outDir = argv[3];
    std::vector<fs::path> copyDirs;
    for (int i = 4; i < argc; ++i) {
        if (std::string(argv[i]) != "--copy" || i + 1 >= argc) return usage();
        copyDirs.emplace_back(argv[++i]);
    }

    std::ifstream manifestFile(manifestPath);
    if (!manifestFile) {
        std::fprintf(stderr, "make_assets: cannot read %s\n", manifestPath.c_str());
        return 1;
    }
    std::vector<assets::PictureSpec> pictures;
    std::string error;
    if (!assets::parseManifest(manifestFile, pictures, error)) {
        std::fprintf(stderr, "%s: %s\n", manifestPath.c_str(), error.c_str());
        return 1;
    }

    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "make_assets: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }

    std::set<std::string> pack;
    const assets::PartLoader loadPart = [&](const std::string& name, std::string& text) {
        return readText(drawings / "parts" / (name + ".svg"), text);
    };
    for (const assets::PictureSpec& p : pictures) {
        auto fail = [&](const std::string& why) {
            std::fprintf(stderr, "%s:%d: %s (drawing %s): %s\n", manifestPath.c_str(), p.line, p.name.c_str(),
                         p.drawing.c_str(), why.c_str());
            return 1;
        };
        std::string source, svg;
        if (!readText(drawings / (p.drawing + ".svg"), source))
            return fail("no drawing " + (drawings / (p.drawing + ".svg")).string());
        if (!assets::expandTemplate(source, p.params, loadPart, svg, error)) return fail(error);
        if (!fontsCover(svg, error)) return fail(error);
        Rendered picture;
        if (!render(svg, p.width, p.height, picture, error)) return fail(error);
        if (!textsFit(svg, p.width, p.height, error)) return fail(error);
        std::vector<unsigned char> bytes;
        if (assets::isSvgName(p.name)) {
            bytes.assign(svg.begin(), svg.end());
            if (!writeFile(outDir / p.name, bytes)) return fail("cannot write " + (outDir / p.name).string());
        } else if (!encode(picture, assets::isJpegName(p.name), bytes) || !writeFile(outDir / p.name, bytes))
            return fail("cannot write " + (outDir / p.name).string());
        pack.insert(p.name);
    }

    for (const fs::path& dir : copyDirs) {
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
            if (!entry.is_regular_file()) continue;
            const std::string name = entry.path().filename().string();
            if (!isAssetKind(entry.path())) continue;
            if (pack.count(name)) {
                std::fprintf(stderr, "make_assets: %s is in the pack twice\n", name.c_str());
                return 1;
            }
            std::vector<unsigned char> bytes;
            if (!readFile(entry.path(), bytes) || !writeFile(outDir / name, bytes)) {
                std::fprintf(stderr, "make_assets: cannot copy %s\n", entry.path().c_str());
                return 1;
            }
            pack.insert(name);
        }
        if (ec) {
            std::fprintf(stderr, "make_assets: cannot read %s: %s\n", dir.c_str(), ec.message().c_str());
            return 1;
        }
    }

    // Files of an earlier pack that are gone from this one would hide a missing asset: remove them.
    for (const fs::directory_entry& entry : fs::directory_iterator(outDir, ec)) {
        if (entry.is_regular_file() && isAssetKind(entry.path()) &&
            !pack.count(entry.path().filename().string()))
            fs::remove(entry.path(), ec);
    }
    return 0;
}
