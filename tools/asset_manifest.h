// The picture manifest of the asset pack: one picture a line, read by the picture tool and by the tests.
//
//   name | WIDTHxHEIGHT | drawing [key=value]...
//
// Fields are separated by '|' and trimmed, so a name may hold spaces ("finel imaeg.png"). The drawing is an
// SVG file of assets/drawings (its name without ".svg"); the key=value pairs fill the drawing's {{key}}
// places (see tools/svg_template.h), so one drawing makes a whole family of frames. A value with spaces is
// written in double quotes. '#' at the start of a line begins a comment; blank lines are skipped.
#pragma once

#include <istream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace assets {

using Params = std::vector<std::pair<std::string, std::string>>;

struct PictureSpec {
    std::string name;
    int width = 0;
    int height = 0;
    std::string drawing;  // file name in assets/drawings, without ".svg"
    Params params;
    int line = 0;  // where it stands in the manifest
};

// Largest side a picture of the pack may have.
inline constexpr int kMaxSide = 4096;

inline bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

inline bool isJpegName(std::string_view name) {
    return endsWith(name, ".jpg");
}

// A drawing kept as a drawing (a scalable icon): the filled-in SVG itself, not a picture of it.
inline bool isSvgName(std::string_view name) {
    return endsWith(name, ".svg");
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

inline bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A plain file name inside the asset folder, of a picture kind the tool writes.
inline bool goodName(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return false;
    if (name.find("..") != std::string_view::npos) return false;
    return name.size() > 4 && (endsWith(name, ".png") || endsWith(name, ".jpg") || endsWith(name, ".svg"));
}

// "drawing key=value key="a value"": false with `why` at the first fault.
inline bool parseDrawing(std::string_view s, PictureSpec& p, std::string& why) {
    size_t at = 0;
    while (at < s.size() && isWordChar(s[at]))
        ++at;
    p.drawing = std::string(s.substr(0, at));
    if (p.drawing.empty()) {
        why = "no drawing named";
        return false;
    }
    std::set<std::string> keys;
    while (true) {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t'))
            ++at;
        if (at == s.size()) return true;
        size_t keyStart = at;
        while (at < s.size() && isWordChar(s[at]))
            ++at;
        std::string key(s.substr(keyStart, at - keyStart));
        if (key.empty() || at == s.size() || s[at] != '=') {
            why = "expected key=value after the drawing's name";
            return false;
        }
        ++at;
        std::string value;
        if (at < s.size() && s[at] == '"') {
            size_t close = s.find('"', at + 1);
            if (close == std::string_view::npos) {
                why = "unclosed quote in the value of " + key;
                return false;
            }
            value = std::string(s.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            size_t end = at;
            while (end < s.size() && s[end] != ' ' && s[end] != '\t')
                ++end;
            value = std::string(s.substr(at, end - at));
            at = end;
        }
        if (!keys.insert(key).second) {
            why = "key " + key + " given twice";
            return false;
        }
        p.params.emplace_back(key, value);
    }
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
        if (fields.size() != 3) return fail("expected 3 fields separated by '|'");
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
        std::string why;
        if (!detail::parseDrawing(fields[2], p, why)) return fail(why);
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
