// The game's window (SDL2): draws the frame's quads on the GPU through SDL's renderer (the quad renderer
// drives it as its backend), shows the frame at the design canvas's aspect ratio with black bars where the
// window's shape differs, turns the mouse into the finger and Escape into the back key, toggles fullscreen
// on F11 and Alt+Enter, and tells when the window is minimised or loses the focus (the game goes to the
// background) and comes back.
//
// - Pictures become textures once (the quad renderer asks); quads are drawn with SDL_RenderGeometry, so
//   turned and scaled ones cost no more than upright ones; particles that add up blend additively.
// - The offscreen layer of a transition is a render target of the frame's size.
// - A frame is drawn (beginFrame .. endFrame), then shown (`show`); what it shows can be read back
//   before it is shown (`readPixels`, the tests).
//
// Built only when SDL2 is found (PANIPURI_HAVE_SDL); this header names no SDL type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/quad_backend.h"
#include "engine/scene/geometry.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

class Engine;
struct PixelBuffer;

// Background: the window was minimised, hidden or lost the focus; Foreground: it is back.
enum class WindowInputKind { Down, Move, Up, Key, Quit, Background, Foreground };

struct WindowInput {
    WindowInputKind kind = WindowInputKind::Quit;
    // Touches: the point in the drawing view's frame pixels, origin top left (the window's picture, bars
    // left out, scaled to the frame's size: SDL maps the mouse through the bars).
    Point pixel;
    int key = 0;  // Key: the key code (6, the back key)
};

class SdlWindow : public QuadBackend {
public:
    SdlWindow() = default;
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Opens a resizable window of width x height pixels. Answers false, with the reason, when there is no
    // display.
    bool open(std::string* error, int width = 1024, int height = 768, const std::string& title = "Pani Puri");
    // The window's icon, from a PNG file; false when it cannot be read.
    bool setIcon(const std::string& pngFile);
    bool fullscreen() const;
    // A yes / no dialog box over the window; blocks until it is answered: 1 yes, 0 no, -1 when it
    // cannot be shown.
    int askYesNo(const std::string& title, const std::string& question);
    bool isOpen() const { return window_ != nullptr; }
    // The engine whose frames the window shows and whose view maps its touches.
    void attach(Engine& engine) { engine_ = &engine; }
    Engine& engine() const { return *engine_; }
    // Appends what happened since the last call. Answers false once the window has been asked to close
    // (a Quit input is appended then).
    bool pollEvents(std::vector<WindowInput>& out);
    // Drawing (see quad_backend.h): the frame is stretched over the window's drawable size.
    TextureId newTexture(int width, int height, const uint8_t* rgba) override;
    void deleteTexture(TextureId texture) override;
    void beginFrame(int width, int height) override;
    void drawIntoLayer(bool layer) override;
    void drawQuads(TextureId texture, QuadBlend blend, const QuadVertex* vertices, int count) override;
    void endFrame() override;
    // Shows the frame drawn last.
    void show();
    // Whether what the window shows was lost since the last call (exposed, resized, shown again): the
    // next frame must be drawn even if it is the same as the last.
    bool takeLostPicture();
    void close();
    // The window's drawable size in pixels.
    Size pixelSize() const;
    // The frame drawn last, at the window's drawable size, top row first (before it is shown).
    bool readPixels(PixelBuffer& out);

private:
    Point toFramePixels(int x, int y) const;

    Engine* engine_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<SDL_Texture*> textures_;  // by TextureId - 1; null where deleted
    std::vector<TextureId> freeTextures_;
    std::vector<int> indices_;      // two triangles a quad, for the most quads drawn in one call
    SDL_Texture* layer_ = nullptr;  // the offscreen layer
    int frameWidth_ = 0, frameHeight_ = 0;
    int layerWidth_ = 0, layerHeight_ = 0;
    bool fingerDown_ = false;
    bool closing_ = false;
    bool pictureLost_ = true;  // nothing drawn yet
    bool hidden_ = false;      // minimised or hidden
    bool unfocused_ = false;   // lost the focus (and has not had it back)
    bool background_ = false;  // what the game was last told
};

}  // namespace eng
