// The game's window (SDL2): draws the frame's quads on the GPU through SDL's renderer (the quad renderer
// drives it as its backend), shows the picture as the game's view asks (stretched over the whole window,
// or with its shape kept between black bars), turns the mouse into the finger and Escape into the back
// key, toggles full screen on F11 and Alt+Enter, and tells when the window is minimised or loses the focus
// (the game goes to the background) and comes back.
//
// - Only a touch on the picture reaches the game: a press in a bar (or off the window) is nobody's, and a
//   finger dragged off the picture stays on its edge until it is lifted.
// - Full screen is checked: where the display server leaves the window at its size (no window manager),
//   the window becomes a borderless one of the screen's size instead, or stays as it was, said in a line.
// - The exit dialog is drawn by the window over the game, which goes on under it: a picture with the
//   question and its two buttons (No on the left, Yes on the right), over the game dimmed. While it is up
//   it takes the mouse and the keys (Enter yes, Escape no) and the game gets none.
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

#include "engine/assets/picture_codec.h"
#include "engine/render/quad_backend.h"
#include "engine/scene/geometry.h"
#include "engine/scene/view.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

class Engine;
struct PixelBuffer;

// Background: the window was minimised, hidden or lost the focus; Foreground: it is back. Cancel: the
// finger is taken from the game (the exit dialog opened under it). QuitConfirmed: the exit dialog's Yes.
enum class WindowInputKind { Down, Move, Up, Cancel, Key, Quit, Background, Foreground, QuitConfirmed };

struct WindowInput {
    WindowInputKind kind = WindowInputKind::Quit;
    // Touches: the point in the drawing view's frame pixels, origin top left (on the window's picture,
    // scaled to the frame's size).
    Point pixel;
    int key = 0;  // Key: the key code (6, the back key)
};

// Where the exit dialog's picture has its buttons, in its own pixels (origin top left): the web page's
// dialog reuses the same pictures and places.
struct DialogButtons {
    int width = 640, height = 360;  // the picture's size, drawn at that many design points
    int noX = 40, yesX = 340, buttonY = 196, buttonWidth = 260, buttonHeight = 128;
};
inline constexpr DialogButtons kExitDialogButtons{};

// Which of the video drivers SDL chose shows a window for the player: the one SDL_VIDEODRIVER names, or
// else the one of the display the environment names (x11 for DISPLAY, wayland for WAYLAND_DISPLAY).
// Drivers that draw nowhere (offscreen, dummy) never do.
bool showsAWindow(const char* chosenDriver, const char* videoDriverVariable, bool displaySet,
                  bool waylandSet);

class SdlWindow : public QuadBackend {
public:
    SdlWindow() = default;
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Opens a resizable window of width x height pixels. Answers false, with the reason, when there is no
    // display that shows a window.
    bool open(std::string* error, int width = 1024, int height = 768, const std::string& title = "Pani Puri");
    // The window's icon, from its pixels (decoded by the program's picture codec); false when it is empty.
    bool setIcon(const DecodedPicture& picture);
    // Keeps the picture's shape whatever the game's view asks (--keep-aspect).
    void setKeepAspect(bool keep) { keepAspect_ = keep; }
    bool fullscreen() const;
    // Full screen on or off (F11), checked, with the fallback above.
    void toggleFullscreen();
    // Opens the exit dialog with its picture (its pixels); false when the picture is empty. Its answer
    // comes as input: QuitConfirmed for Yes; No only closes it.
    bool openDialog(const DecodedPicture& picture);
    bool dialogOpen() const { return dialog_ != nullptr; }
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
    // The window's drawable size in pixels, and its size in window coordinates (the mouse's).
    Size pixelSize() const;
    Size windowSize() const;
    // The frame drawn last, at the window's drawable size, top row first (before it is shown).
    bool readPixels(PixelBuffer& out);

private:
    // The picture's area in window coordinates.
    PictureArea picture() const;
    Point toFramePixels(Point windowPoint) const;
    // The exit dialog's area in window coordinates, and which button a window point is on (0 none).
    PictureArea dialogArea() const;
    int dialogButtonAt(Point windowPoint) const;
    void closeDialog();
    void leaveBorderless();
    void drawDialog();
    // The X window's size as the display server has it (false when it cannot be asked).
    bool serverSize(int& width, int& height) const;
    void checkFullscreen();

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
    Point fingerAt_;  // where the finger is, in window coordinates
    bool keepAspect_ = false;
    SDL_Texture* dialog_ = nullptr;  // the exit dialog's picture while it is open
    int dialogPressed_ = 0;          // the button a press on the dialog began on: 1 no, 2 yes
    // Full screen: a toggle waiting to be checked (until the tick count given), and the borderless
    // stand-in for it with the window's place and size before.
    uint32_t checkFullscreenUntil_ = 0;
    bool borderlessFullscreen_ = false;
    int restoreX_ = 0, restoreY_ = 0, restoreWidth_ = 0, restoreHeight_ = 0;
    bool closing_ = false;
    bool pictureLost_ = true;  // nothing drawn yet
    bool hidden_ = false;      // minimised or hidden
    bool unfocused_ = false;   // lost the focus (and has not had it back)
    bool background_ = false;  // what the game was last told
};

}  // namespace eng
