/*
 * Moves data between the C++ side and the page through small JavaScript functions: finished frames
 * and the end-of-game signal go out, the language and address parameters come in. Text from the
 * page arrives as a malloc'd C string, which `taken` copies and frees, so callers hold only
 * ordinary strings.
 */
#include "engine/backend/web/web_canvas.h"

#include <emscripten.h>

#include <cstdlib>

#include "engine/render/software_renderer.h"

namespace eng {
namespace {

// clang-format off
EM_JS(void, panipuri_canvas_put, (const unsigned char* pixels, int width, int height), {
    const canvas = Module.canvas;
    if (!canvas) return;
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    const context =
        Module.panipuriContext || (Module.panipuriContext = canvas.getContext('2d', {alpha: false}));
    const data = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    context.putImageData(new ImageData(data, width, height), 0, 0);
});
// clang-format on

// clang-format off
EM_JS(char*, panipuri_browser_language, (), {
    const language = (navigator.languages && navigator.languages[0]) || navigator.language || "";
    const size = lengthBytesUTF8(language) + 1;
    const out = _malloc(size);
    stringToUTF8(language, out, size);
    return out;
});
// clang-format on

// Answers null when the parameter is absent.
// clang-format off
EM_JS(char*, panipuri_page_parameter, (const char* name), {
    const value = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    if (value === null) return 0;
    const size = lengthBytesUTF8(value) + 1;
    const out = _malloc(size);
    stringToUTF8(value, out, size);
    return out;
});
// clang-format on

// clang-format off
EM_JS(void, panipuri_game_ended, (), {
    if (Module.onGameEnded) Module.onGameEnded();
});
// clang-format on

std::string taken(char* text) {
    // Null stands for an absent value and becomes an empty string, so callers need no null check.
    if (!text) return {};
    std::string out(text);
    std::free(text);
    return out;
}

}  // namespace

void showOnCanvas(const SoftwareRenderer& renderer) {
    const PixelBuffer& frame = renderer.frame();
    // Four bytes per pixel: a 1024 x 768 frame must hold exactly 3,145,728 bytes, because the
    // JavaScript side views that much memory from the pointer without checking. An empty frame of
    // width 0 would pass the size test, hence the second condition.
    if (frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height * 4 || frame.width <= 0)
        return;
    panipuri_canvas_put(frame.pixels.data(), frame.width, frame.height);
}

std::string browserLanguage() {
    std::string locale = taken(panipuri_browser_language());
    for (char& c : locale)
        if (c == '-') c = '_';
    return locale;
}

std::string pageParameter(const char* name, bool* present) {
    char* value = panipuri_page_parameter(name);
    // Presence is read from the pointer because the returned text cannot show it: "?lang=" and no
    // parameter at all both give an empty string, but only the first sets `present` to true.
    if (present) *present = value != nullptr;
    return taken(value);
}

void showGameEnded() {
    panipuri_game_ended();
}

}  // namespace eng
