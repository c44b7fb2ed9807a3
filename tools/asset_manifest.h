// The picture manifest of the asset pack: one picture a line, read by the picture tool and by the tests.
//
//   name | WIDTHxHEIGHT | shape | #RRGGBB[AA] | label
//
// Fields are separated by '|' and trimmed, so a name may hold spaces ("finel imaeg.png"). Shapes: rect
// (filled box), round (filled ellipse in the box), frame (a hollow box: border only). The label is printed on
// the picture; "-" prints nothing. '#' at the start of a line begins a comment; blank lines are skipped.
#pragma once

#include <cstdint>
#include <istream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

enum class Shape { Box, Round, Frame };

struct PictureSpec {
    std::string name;
    int width = 0;
    int height = 0;
    Shape shape = Shape::Box;
    uint8_t r = 0, g = 0, b = 0, a = 255;
    std::string label;  // empty: nothing printed
    int line = 0;       // where it stands in the manifest
};

// Largest side a picture of the pack may have.
inline constexpr int kMaxSide = 4096;

inline bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

inline bool isJpegName(std::string_view name) {
    return endsWith(name, ".jpg");
}

namespace detail {

inline std::string_view trim(std::string_view s) {
    const char* space = " \t\r\n";
    size_t b = s.find_first_not_of(space);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(space);
    return s.substr(b, e - b + 1);
}

inline bool parseInt(std::string_view s, int& out) {
    if (s.empty() || s.size() > 5) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

inline int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline bool parseColour(std::string_view s, PictureSpec& p) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    uint8_t v[4] = {0, 0, 0, 255};
    for (size_t i = 1; i < s.size(); i += 2) {
        int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        v[(i - 1) / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    p.r = v[0];
    p.g = v[1];
    p.b = v[2];
    p.a = v[3];
    return true;
}

// A plain file name inside the asset folder, of a picture kind the tool writes.
inline bool goodName(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return false;
    if (name.find("..") != std::string_view::npos) return false;
    return (endsWith(name, ".png") && name.size() > 4) || (endsWith(name, ".jpg") && name.size() > 4);
}

}  // namespace detail

// Reads the whole manifest. Answers false at the first bad line, with `error` naming the line and the fault.
inline bool parseManifest(std::istream& in, std::vector<PictureSpec>& out, std::string& error) {
    out.clear();
    std::set<std::string> seen;
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        std::string_view line = detail::trim(raw);
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string_view> fields;
        size_t start = 0;
        while (true) {
            size_t bar = line.find('|', start);
            fields.push_back(
                detail::trim(line.substr(start, bar == std::string_view::npos ? bar : bar - start)));
            if (bar == std::string_view::npos) break;
            start = bar + 1;
        }
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (fields.size() != 5) return fail("expected 5 fields separated by '|'");
        PictureSpec p;
        p.line = number;
        p.name = std::string(fields[0]);
        if (!detail::goodName(p.name)) return fail("bad picture name \"" + p.name + "\"");
        if (!seen.insert(p.name).second) return fail("\"" + p.name + "\" is listed twice");
        std::string_view size = fields[1];
        size_t x = size.find('x');
        if (x == std::string_view::npos || !detail::parseInt(size.substr(0, x), p.width) ||
            !detail::parseInt(size.substr(x + 1), p.height) || p.width < 1 || p.height < 1 ||
            p.width > kMaxSide || p.height > kMaxSide)
            return fail("bad size \"" + std::string(size) + "\"");
        if (fields[2] == "rect") {
            p.shape = Shape::Box;
        } else if (fields[2] == "round") {
            p.shape = Shape::Round;
        } else if (fields[2] == "frame") {
            p.shape = Shape::Frame;
        } else {
            return fail("unknown shape \"" + std::string(fields[2]) + "\"");
        }
        if (!detail::parseColour(fields[3], p)) return fail("bad colour \"" + std::string(fields[3]) + "\"");
        if (fields[4].empty()) return fail("no label (use - for none)");
        if (fields[4] != "-") p.label = std::string(fields[4]);
        out.push_back(std::move(p));
    }
    if (out.empty()) {
        error = "no pictures";
        return false;
    }
    error.clear();
    return true;
}

}  // namespace assets
