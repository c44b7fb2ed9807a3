// The game's window (SDL2): shows the offscreen renderer's frame at its aspect ratio, with black bars where
// the window's shape differs, turns the mouse into the finger and Escape into the back key, toggles
// fullscreen on F11 and Alt+Enter, tells when the window is minimised or loses the focus (the game goes to
// the background) and comes back, and runs the fixed-step loop.
//
// Built only when SDL2 is found (PANIPURI_HAVE_SDL); this header names no SDL type.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/geometry.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

class Engine;
class SoftwareRenderer;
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

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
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
    // Draws the director's frame offscreen and shows it.
    void present();
    // Shows a frame already drawn.
    void present(const SoftwareRenderer& renderer);
    void close();
    // The window's drawable size in pixels.
    Size pixelSize() const;
    // What the window shows now, at its drawable size, top row first.
    bool readPixels(PixelBuffer& out);

private:
    Point toFramePixels(int x, int y) const;

    Engine* engine_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    bool fingerDown_ = false;
    bool closing_ = false;
    bool hidden_ = false;      // minimised or hidden
    bool unfocused_ = false;   // lost the focus (and has not had it back)
    bool background_ = false;  // what the game was last told
};

// Hands one window input to the game: touches and keys through the dispatcher (see input_delivery.h), a
// close as the director's end. Answers whether a listener took it; `design` receives a touch's design point.
bool deliverWindowInput(Engine& engine, const WindowInput& input, Point* design = nullptr);

struct WindowLoopHooks {
    // Run in step 1 of every frame, after the window's input (a script's events, screenshots that are due).
    std::function<void()> eachFrame;
    // Told of every window input as it is delivered, with its design point (the recorder).
    std::function<void(const WindowInput&, Point design, bool delivered)> onInput;
    // Frames a displayed frame may catch up at most.
    int maxStepsPerFrame = 5;
};

// Runs the game in the window on the real clock until the director ends or the window is closed: whole
// frames of the animation interval, the window's input delivered in step 1 of the first frame after it
// arrived, one drawing per displayed frame. Answers the frames stepped.
uint64_t runWindowLoop(SdlWindow& window, const WindowLoopHooks& hooks = {});

}  // namespace eng
