// The page's canvas drawn on the GPU: WebGL 2 where the browser has it, WebGL 1 otherwise, behind the quad
// renderer (engine/render/quad_renderer.h) as the desktop window draws through SDL.
//
// - The canvas's drawing buffer follows its box on the page times the device's pixel ratio, so the game
//   is drawn at the screen's own pixels (`matchPage`); the caller gives that size to the drawing view.
// - Pictures become textures once (the quad renderer decides when); quads are handed over in runs that
//   share a texture and a blending, through one vertex buffer and one index buffer made at the start.
// - The offscreen layer of a transition is a texture of the frame's size behind a framebuffer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/render/quad_backend.h"

namespace eng {

class WebGlCanvas : public QuadBackend {
public:
    WebGlCanvas() = default;
    ~WebGlCanvas() override;
    WebGlCanvas(const WebGlCanvas&) = delete;
    WebGlCanvas& operator=(const WebGlCanvas&) = delete;

    // Makes the WebGL context on the canvas named by the CSS selector; false when the browser gives none
    // (the caller then draws with the software renderer on a 2D canvas).
    bool open(const char* selector);
    // 2 or 1 once open, 0 otherwise.
    int version() const { return version_; }
    // Sizes the drawing buffer to the canvas's box on the page in device pixels; answers that size.
    Size matchPage();

    TextureId newTexture(int width, int height, const uint8_t* rgba) override;
    void deleteTexture(TextureId texture) override;
    void beginFrame(int width, int height) override;
    void drawIntoLayer(bool layer) override;
    void drawQuads(TextureId texture, QuadBlend blend, const QuadVertex* vertices, int count) override;
    void endFrame() override;

private:
    void useTarget(bool layer);
    bool makeLayer();

    intptr_t context_ = 0;
    int version_ = 0;
    const char* selector_ = nullptr;
    unsigned program_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0, white_ = 0;
    int toClip_ = -1;                 // the uniform that maps frame pixels to clip space
    std::vector<unsigned> textures_;  // by TextureId - 1; 0 where deleted
    std::vector<TextureId> freeIds_;  // ids of deleted textures, given again
    unsigned layerTexture_ = 0, layerFramebuffer_ = 0;
    int layerWidth_ = 0, layerHeight_ = 0;
    int frameWidth_ = 1, frameHeight_ = 1;
    bool intoLayer_ = false;
};

}  // namespace eng
