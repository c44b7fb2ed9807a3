// Screenshots: the running scene drawn offscreen and written as a PNG, with or without a window.
#pragma once

#include <cstdint>
#include <string>

namespace eng {

class Engine;

// Draws the director's frame as it stands now (the running scene, or the running transition) at the drawing
// view's frame size and writes it to `path`. Answers false, and logs why, when the file cannot be written.
bool saveScreenshot(Engine& engine, const std::string& path);

// Writes an RGBA8 image, top row first, as a PNG. Answers false when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgba);

}  // namespace eng
