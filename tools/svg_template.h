// Fills a drawing's places with a picture's parameters, so one SVG source makes a family of pictures:
//
//   {{key}}          the value of key; a fault when the picture gives none
//   {{key=default}}  the value of key, or the default
//   {{>part}}        the SVG piece assets/drawings/parts/part.svg, filled in the same way
//   {{>part k=v}}    the same, with k=v added to (or replacing) the picture's values inside the piece
//   {{>$key}}        the piece named by the value of key (so one drawing can hold any of several pieces)
//
// Pieces are how drawings share what they have in common (a face, a bowl, a good on the shelf and on the
// shopping list). Nothing else of the text is touched.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tools/asset_manifest.h"

namespace assets {

// Loads the text of a piece by name; false when there is none.
using PartLoader = std::function<bool(const std::string& name, std::string& text)>;

namespace detail {

inline const std::string* findParam(const Params& params, std::string_view key) {
    for (auto it = params.rbegin(); it != params.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

inline bool expandInto(std::string_view text, const Params& params, const PartLoader& load, int depth,
                       std::string& out, std::string& error) {
    if (depth > 8) {
        error = "pieces include each other too deeply";
        return false;
    }
    size_t at = 0;
    while (true) {
        size_t open = text.find("{{", at);
        if (open == std::string_view::npos) {
            out.append(text.substr(at));
            return true;
        }
        out.append(text.substr(at, open - at));
        size_t close = text.find("}}", open + 2);
        if (close == std::string_view::npos) {
            error = "unclosed {{";
            return false;
        }
        std::string_view inner = trim(text.substr(open + 2, close - open - 2));
        at = close + 2;
        if (!inner.empty() && inner[0] == '>') {
            PictureSpec local;
            std::string why;
            std::string_view call = trim(inner.substr(1));
            std::string named;
            if (!call.empty() && call[0] == '$') {
                size_t end = 1;
                while (end < call.size() && isWordChar(call[end]))
                    ++end;
                const std::string* value = findParam(params, call.substr(1, end - 1));
                if (!value) {
                    error = "no value for {{>" + std::string(call.substr(0, end)) + "}}";
                    return false;
                }
                named = *value + std::string(call.substr(end));
                call = named;
            }
            if (!parseDrawing(call, local, why)) {
                error = "{{" + std::string(inner) + "}}: " + why;
                return false;
            }
            std::string piece;
            if (!load(local.drawing, piece)) {
                error = "no piece \"" + local.drawing + "\"";
                return false;
            }
            Params merged = params;
            merged.insert(merged.end(), local.params.begin(), local.params.end());
            if (!expandInto(piece, merged, load, depth + 1, out, error)) {
                error = local.drawing + ": " + error;
                return false;
            }
            continue;
        }
        size_t eq = inner.find('=');
        std::string_view key = trim(inner.substr(0, eq));
        if (key.empty()) {
            error = "empty place {{}}";
            return false;
        }
        for (char c : key)
            if (!isWordChar(c)) {
                error = "bad place {{" + std::string(inner) + "}}";
                return false;
            }
        if (const std::string* value = findParam(params, key)) {
            out.append(*value);
        } else if (eq != std::string_view::npos) {
            out.append(trim(inner.substr(eq + 1)));
        } else {
            error = "no value for {{" + std::string(key) + "}}";
            return false;
        }
    }
}

}  // namespace detail

// The drawing with every place filled; false with `error` at the first place that cannot be filled.
inline bool expandTemplate(std::string_view text, const Params& params, const PartLoader& load,
                           std::string& out, std::string& error) {
    out.clear();
    error.clear();
    return detail::expandInto(text, params, load, 0, out, error);
}

}  // namespace assets
