// What a GPU drawing path draws with: textures made once from pictures, and textured, tinted quads drawn
// into the frame or into one offscreen layer of the frame's size (the incoming scene of a transition).
//
// The quad renderer (quad_renderer.h) turns the director's frame into calls on this interface; the window
// (the SDL module) and a browser canvas implement it, and a benchmark implements it by only recording.
//
// - Coordinates are frame pixels, origin at the top left, y down; the frame is `width x height` pixels as
//   `beginFrame` says, and the backend stretches it over whatever it shows it on.
// - Colours are straight (not premultiplied) alpha. Normal blending puts a texel over what is there
//   (rgb = src * a + dst * (1 - a)); additive blending adds it (rgb = dst + src * a). The frame's alpha
//   stays opaque.
// - A vertex's colour multiplies the texel (0..255 per channel); a quad without a texture takes the
//   vertex colour itself.
// - The layout of `QuadVertex` is plain (two floats, four bytes, two floats) so a backend can hand the
//   array to its graphics library as it is.
#pragma once

#include <cstdint>

namespace eng {

// A texture made by the backend; 0 is none (a solid quad). `kLayerTexture` names the offscreen layer.
using TextureId = uint32_t;
constexpr TextureId kNoTexture = 0;
constexpr TextureId kLayerTexture = 0xffffffffu;

struct QuadVertex {
    float x = 0, y = 0;  // frame pixels
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;  // 0..1 across the texture, v down
};

enum class QuadBlend : uint8_t { Normal, Additive };

class QuadBackend {
public:
    virtual ~QuadBackend() = default;

    // A texture of RGBA8 pixels, top row first; kNoTexture when it cannot be made.
    virtual TextureId newTexture(int width, int height, const uint8_t* rgba) = 0;
    virtual void deleteTexture(TextureId texture) = 0;

    // Starts a frame of width x height pixels, cleared to opaque black; drawing goes to the frame.
    virtual void beginFrame(int width, int height) = 0;
    // Sends what follows into the offscreen layer (cleared to opaque black when chosen) or back to the
    // frame. The layer can then be drawn into the frame as the texture kLayerTexture.
    virtual void drawIntoLayer(bool layer) = 0;
    // `count` quads, four vertices each, corners in order around the quad (two triangles: 0 1 2, 0 2 3; a
    // triangle is a quad whose last two corners are the same).
    virtual void drawQuads(TextureId texture, QuadBlend blend, const QuadVertex* vertices, int count) = 0;
    // The frame is complete (a window shows it when it is presented).
    virtual void endFrame() = 0;
};

}  // namespace eng
