/*
 * Runs the game's window on SDL: it opens it, turns its events into touches, keys, quit and
 * background changes, and draws frames of textured quads. A frame goes through `beginFrame`, any
 * number of `drawIntoLayer` and `drawQuads` calls, `endFrame`, which lays the exit dialog on top,
 * and then `show`. Positions live in three spaces: window coordinates for the mouse, drawable
 * pixels for the renderer and frame pixels for the game; `picture` is the link between them.
 * `pictureLost_` collects each reason to draw again even when the game's frame has not changed.
 */
#include "engine/backend/sdl/sdl_window.h"
#include "engine/engine.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "engine/base/log.h"
#include "engine/host/application.h"
#include "engine/input/input_delivery.h"
#include "engine/render/software_renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/view.h"

// Last: the display library's headers, which SDL's window-system view brings, define short macros (None).
#include <SDL_syswm.h>

namespace eng {

namespace {

// A variable that is set but empty counts as not set.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// One of the comma-separated names, in any case.
bool namedIn(const char* driver, const char* names) {
    const std::string list = names;
    size_t at = 0;
    while (at <= list.size()) {
        // The last name has no comma after it, so the end of the list stands in: in "x11,wayland"
        // the names end at 3 and 11, and the next start, 12, ends the loop.
        const size_t comma = std::min(list.find(',', at), list.size());
        if (SDL_strcasecmp(list.substr(at, comma - at).c_str(), driver) == 0) return true;
        at = comma + 1;
    }
    return false;
}

using GetWindowAttributes = int (*)(Display*, ::Window, XWindowAttributes*);

// The display library's own query of a window's attributes, from the copy SDL has loaded.
GetWindowAttributes windowAttributesQuery() {
    // Looked up once, and a null answer is kept too. RTLD_NOLOAD only finds a library already in
    // the process, so this never brings in the display library itself; `serverSize` therefore asks
    // only after SDL has said it runs on X11.
    static GetWindowAttributes query = [] {
        void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return x11 ? reinterpret_cast<GetWindowAttributes>(::dlsym(x11, "XGetWindowAttributes")) : nullptr;
    }();
    return query;
}

}  // namespace

// Tells a driver the player can see from one SDL fell back to. A driver named in the variable is
// accepted whatever it is: "dummy" passes when it was asked for and fails when SDL chose it by
// itself.
bool showsAWindow(const char* chosenDriver, const char* videoDriverVariable, bool displaySet,
                  bool waylandSet) {
    if (!chosenDriver || !*chosenDriver) return false;
    if (videoDriverVariable && *videoDriverVariable) return namedIn(chosenDriver, videoDriverVariable);
    if (SDL_strcasecmp(chosenDriver, "offscreen") == 0 || SDL_strcasecmp(chosenDriver, "dummy") == 0 ||
        SDL_strcasecmp(chosenDriver, "evdev") == 0)
        return false;
#ifdef __linux__
    // The driver must match a display that was named: with only DISPLAY set, "x11" passes, while
    // "wayland" or a driver that needs neither does not.
    return (displaySet && SDL_strcasecmp(chosenDriver, "x11") == 0) ||
           (waylandSet && SDL_strcasecmp(chosenDriver, "wayland") == 0);
#else
    (void)displaySet;
    (void)waylandSet;
    return true;
#endif
}

SdlWindow::~SdlWindow() {
    close();
}

bool SdlWindow::open(std::string* error, int width, int height, const std::string& title) {
    // A second call keeps the open window and ignores the new size and title.
    if (window_) return true;
    // Nothing of the game is on a new window yet, so its first frame must be shown.
    pictureLost_ = true;
    // The error text is taken before `close`, whose own SDL calls could replace it.
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        close();
        return false;
    };
    // The window's class, which the launcher entry names.
    SDL_SetHint(SDL_HINT_APP_NAME, "panipuri");
    // Each later failure in this method has to give this start back, or SDL's count of video users
    // never returns to zero.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("SDL cannot start its video: ") + SDL_GetError();
        return false;
    }
    // Where the display named is not there, SDL goes on to drivers that draw nowhere: no window for a player.
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL reports success even with a driver that shows nothing, so the driver it chose is checked
    // before a window is made.
    if (!showsAWindow(driver, std::getenv("SDL_VIDEODRIVER"), isSet("DISPLAY"), isSet("WAYLAND_DISPLAY"))) {
        if (error)
            *error = std::string("the display named cannot be reached; SDL found only its \"") +
                     (driver ? driver : "") + "\" video driver, which shows no window";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
        return false;
    }
    // Made hidden and shown once it draws: the OpenGL renderer makes the window anew, and the first one
    // never shows (nothing on the display sees a window that goes at once).
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window_) {
        // Copied before the subsystem stops, which could change SDL's last error.
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error) *error = "cannot open the window: " + why;
        return false;
    }
    // SDL reads this hint as a texture is created, so it has to be set before the first one is
    // made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Hardware drawing in step with the display is tried first, then SDL's software renderer, so a
    // machine without working acceleration still gets a window.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return fail("cannot draw in the window");
    SDL_ShowWindow(window_);
    // State left from an earlier window is cleared; otherwise a reopened one would still count as
    // closing or in the background.
    closing_ = false;
    fingerDown_ = false;
    hidden_ = unfocused_ = background_ = false;
    checkFullscreenUntil_ = 0;
    borderlessFullscreen_ = false;
    // One black frame, so the window does not show undefined contents until the game draws.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
}

// Textures go before the renderer that made them, and the renderer before its window. Every handle
// is checked and then cleared, so a second call, such as the destructor's, does nothing more.
void SdlWindow::close() {
    closeDialog();
    for (SDL_Texture* texture : textures_)
        if (texture) SDL_DestroyTexture(texture);
    // Both lists are emptied together: ids start again from 1, and those handed out before mean
    // nothing afterwards.
    textures_.clear();
    freeTextures_.clear();
    if (layer_) SDL_DestroyTexture(layer_);
    layer_ = nullptr;
    layerWidth_ = layerHeight_ = frameWidth_ = frameHeight_ = 0;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    // Noted before the pointer is cleared. The video start is given back once per opened window,
    // so a repeated call does not take away a start that belongs to someone else.
    const bool wasOpen = window_ != nullptr;
    if (window_) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    if (wasOpen) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last one out shuts SDL down, with the session-bus connection its video brought up.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
}

// Covers both ways of filling the screen: SDL's own mode, whose desktop variant contains the same
// flag bit, and the borderless window used in its place.
bool SdlWindow::fullscreen() const {
    return window_ && ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0 || borderlessFullscreen_);
}

// Asks the display server for the window's real size, which can differ from what SDL believes.
// Answers false where there is nothing to ask: not on X11, or the query was not found.
bool SdlWindow::serverSize(int& width, int& height) const {
    SDL_SysWMinfo info;
    // SDL fills the structure only when the caller has written its version into it first.
    SDL_VERSION(&info.version);
    if (!window_ || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    const GetWindowAttributes query = windowAttributesQuery();
    XWindowAttributes attributes{};
    if (!query || !query(info.info.x11.display, info.info.x11.window, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

// Back from the borderless window of the screen's size to the window as it was.
void SdlWindow::leaveBorderless() {
    // The place and size come from `toggleFullscreen`, which saves them before each try at full
    // screen.
    borderlessFullscreen_ = false;
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, restoreWidth_, restoreHeight_);
    SDL_SetWindowPosition(window_, restoreX_, restoreY_);
}

// Leaves whichever full screen is on, or asks for SDL's and starts a 1.5 second check that
// `checkFullscreen` finishes during later polls.
void SdlWindow::toggleFullscreen() {
    if (!window_) return;
    // A check still waiting belongs to the previous toggle and would act on the wrong state.
    checkFullscreenUntil_ = 0;
    if (borderlessFullscreen_) {
        leaveBorderless();
        return;
    }
    if (fullscreen()) {
        SDL_SetWindowFullscreen(window_, 0);
        return;
    }
    // Saved before the switch, because afterwards SDL reports the full-screen place and size.
    SDL_GetWindowPosition(window_, &restoreX_, &restoreY_);
    SDL_GetWindowSize(window_, &restoreWidth_, &restoreHeight_);
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        logAt(kLogInfo, "window", "full screen is not available here: %s", SDL_GetError());
        return;
    }
    // A window manager takes a moment to make the window full screen; without one nothing happens at all.
    checkFullscreenUntil_ = SDL_GetTicks() + 1500;
}

// After a toggle to full screen: the window is the size SDL says once the display server agrees; if it
// never does, a borderless window covers the screen instead, and if even that fails the window goes back.
void SdlWindow::checkFullscreen() {
    // Zero means that no check is waiting.
    if (checkFullscreenUntil_ == 0 || !window_) return;
    int width = 0, height = 0, realWidth = 0, realHeight = 0;
    SDL_GetWindowSize(window_, &width, &height);
    // A size that cannot be asked for counts as agreement. If SDL says 1920 x 1080 and the server
    // still says 1024 x 768, the check goes on at the next poll.
    if (!serverSize(realWidth, realHeight) || (realWidth == width && realHeight == height)) {
        checkFullscreenUntil_ = 0;
        return;
    }
    // The macro compares by difference, so it still works when the millisecond counter wraps
    // around.
    if (!SDL_TICKS_PASSED(SDL_GetTicks(), checkFullscreenUntil_)) return;
    checkFullscreenUntil_ = 0;
    // The borderless window had its own 1.5 seconds and did not get the size either, so this is
    // the last step back.
    if (borderlessFullscreen_) {
        leaveBorderless();
        logAt(kLogInfo, "window", "full screen is not available here: the window stays as it was");
        return;
    }
    // SDL still believes in its full screen; that is taken back before the window is sized by
    // hand.
    SDL_SetWindowFullscreen(window_, 0);
    SDL_Rect screen{};
    // The display index is negative on an error, and the first display is then used.
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) != 0) {
        SDL_SetWindowSize(window_, restoreWidth_, restoreHeight_);
        logAt(kLogInfo, "window", "full screen is not available here: the window stays as it was");
        return;
    }
    borderlessFullscreen_ = true;
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, screen.x, screen.y);
    SDL_SetWindowSize(window_, screen.w, screen.h);
    logAt(kLogDebug, "window", "full screen: a borderless window of the screen's size, %d x %d", screen.w,
          screen.h);
    // Starts the second round, which ends in the branch above if the borderless window does not
    // reach the screen's size.
    checkFullscreenUntil_ = SDL_GetTicks() + 1500;
}

// The row length is the width times 4, one byte for each of red, green, blue and alpha with no
// padding.
bool SdlWindow::setIcon(const DecodedPicture& picture) {
    if (!window_ || picture.rgba.empty()) return false;
    // SDL copies the pixels when it sets the icon; it only reads them here.
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(picture.rgba.data()), picture.width,
                                           picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon) SDL_SetWindowIcon(window_, icon);
    // Frees only the surface; the pixels still belong to `picture`.
    if (icon) SDL_FreeSurface(icon);
    return icon != nullptr;
}

// True means a dialog is up, which includes one opened before; that one keeps its picture and the
// new one is ignored.
bool SdlWindow::openDialog(const DecodedPicture& picture) {
    if (!renderer_) return false;
    if (dialog_) return true;
    if (picture.rgba.empty()) return false;
    dialog_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture.width,
                                picture.height);
    if (dialog_) {
        SDL_UpdateTexture(dialog_, nullptr, picture.rgba.data(), picture.width * 4);
        SDL_SetTextureBlendMode(dialog_, SDL_BLENDMODE_BLEND);
    }
    // A button must be pressed after the dialog opened, so releasing the click that led to it
    // answers nothing.
    dialogPressed_ = 0;
    // Drawn over the game: the next frame is shown, even one the same as the last.
    if (dialog_) pictureLost_ = true;
    return dialog_ != nullptr;
}

// The frame counts as lost only if a dialog was really there, since its dimming is then still on
// the screen.
void SdlWindow::closeDialog() {
    if (dialog_) {
        SDL_DestroyTexture(dialog_);
        pictureLost_ = true;
    }
    dialog_ = nullptr;
    dialogPressed_ = 0;
}

// Size in the renderer's pixels, where `windowSize` answers in window coordinates. On a
// high-density display a window of 1024 x 768 may have 2048 x 1536 of them.
Size SdlWindow::pixelSize() const {
    if (!renderer_) return {};
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Size(w, h);
}

Size SdlWindow::windowSize() const {
    if (!window_) return {};
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return Size(w, h);
}

// Where the game's picture lies, in window coordinates. Keeping the aspect by `setKeepAspect`
// overrides the view's own fit; before a view exists, a 1024 x 768 design is stretched over the
// window.
PictureArea SdlWindow::picture() const {
    const View* view = engine_ ? engine_->director().view() : nullptr;
    const Fit fit = keepAspect_ ? Fit::KeepAspect : view ? view->fit() : Fit::Stretch;
    return pictureArea(windowSize(), view ? view->designSize() : Size(1024, 768), fit);
}

// The mouse comes in window coordinates; the view expects pixels of its frame.
Point SdlWindow::toFramePixels(Point windowPoint) const {
    const PictureArea area = picture();
    const View* view = engine_ ? engine_->director().view() : nullptr;
    const Size frame = view ? view->frameSize() : Size(1024, 768);
    // A picture without an area would mean dividing by zero, so the point is handed back as it
    // came.
    if (area.width <= 0 || area.height <= 0) return windowPoint;
    // With the picture at x 100 and 800 wide, and a frame 1024 wide, a click at 500 becomes 400 *
    // 1024 / 800 = 512.
    return {(windowPoint.x - area.x) * frame.width / area.width,
            (windowPoint.y - area.y) * frame.height / area.height};
}

// The dialog keeps its own shape: as large, against the picture's height or width, as on the design canvas.
PictureArea SdlWindow::dialogArea() const {
    const View* view = engine_ ? engine_->director().view() : nullptr;
    const Size design = view ? view->designSize() : Size(1024, 768);
    const Size window = windowSize();
    // The smaller ratio makes the dialog fit both ways: a 2048 x 768 window over a 1024 x 768
    // design gives min(2, 1) = 1.
    const double scale = std::min(window.width / design.width, window.height / design.height);
    const double w = kExitDialogButtons.width * scale, h = kExitDialogButtons.height * scale;
    return {(window.width - w) / 2, (window.height - h) / 2, w, h};
}

// Answers 0 for no button, 1 for no and 2 for yes. The point is first turned into the dialog
// picture's own units, in which the button places are given.
int SdlWindow::dialogButtonAt(Point windowPoint) const {
    const PictureArea area = dialogArea();
    if (!area.contains(windowPoint)) return 0;
    const DialogButtons& b = kExitDialogButtons;
    const double u = (windowPoint.x - area.x) * b.width / area.width;
    const double v = (windowPoint.y - area.y) * b.height / area.height;
    if (v < b.buttonY || v >= b.buttonY + b.buttonHeight) return 0;
    // The left edge belongs to the button and the right edge does not, so buttons that touch never
    // share a point.
    if (u >= b.noX && u < b.noX + b.buttonWidth) return 1;
    if (u >= b.yesX && u < b.yesX + b.buttonWidth) return 2;
    return 0;
}

namespace {

// Events after which what the window shows must be drawn again: it was uncovered, resized, shown again,
// or the renderer lost its targets.
bool losesPicture(const SDL_Event& e) {
    // These two come from the renderer and not from the window, so they are tested before the
    // window events are sorted.
    if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) return true;
    if (e.type != SDL_WINDOWEVENT) return false;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Reading clears the mark, so whoever gets true has to draw the next frame; a second call would
// answer false.
bool SdlWindow::takeLostPicture() {
    const bool lost = pictureLost_;
    pictureLost_ = false;
    return lost;
}

// Drains SDL's queue into `out`. Answers false when there is no window and from the poll that saw
// the close request onward.
bool SdlWindow::pollEvents(std::vector<WindowInput>& out) {
    if (!window_) return false;
    // Done at every poll, because the time limit runs out without any event.
    checkFullscreen();
    // The dialog opened under a finger: the game's touch is cancelled where it was.
    if (dialog_ && fingerDown_) {
        fingerDown_ = false;
        out.push_back({WindowInputKind::Cancel, toFramePixels(picture().clamp(fingerAt_)), 0});
    }
    // Both answers take the dialog down; only yes is reported, and after no the game simply goes
    // on.
    auto answer = [&](bool yes) {
        closeDialog();
        if (yes) out.push_back({WindowInputKind::QuitConfirmed, {}, 0});
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Once lost, the picture stays lost until `takeLostPicture`, whatever other events follow
        // in the queue.
        pictureLost_ = pictureLost_ || losesPicture(e);
        switch (e.type) {
            case SDL_QUIT:
                // Closing the only window brings both a window event and SDL_QUIT; `closing_` lets
                // the game hear of it once.
                if (!closing_) out.push_back({WindowInputKind::Quit, {}, 0});
                closing_ = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        if (!closing_) out.push_back({WindowInputKind::Quit, {}, 0});
                        closing_ = true;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        hidden_ = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    // A window can come back maximized without being restored first, so this
                    // counts as visible too.
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SHOWN:
                        hidden_ = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        unfocused_ = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        unfocused_ = false;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
                // Without this, holding F11 would switch full screen on and off with every repeat.
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_F11 ||
                    (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))
                    toggleFullscreen();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                if (dialog_) {
                    // A press only notes the button; the answer comes on release, so sliding off
                    // it takes the choice back.
                    dialogPressed_ = dialogButtonAt(Point(e.button.x, e.button.y));
                } else if (!fingerDown_ && picture().contains(Point(e.button.x, e.button.y))) {
                    // A press in a bar, or off the picture, is nobody's.
                    fingerDown_ = true;
                    fingerAt_ = Point(e.button.x, e.button.y);
                    out.push_back({WindowInputKind::Down, toFramePixels(fingerAt_), 0});
                }
                break;
            case SDL_MOUSEMOTION:
                // Motion counts only after a press inside the picture. Outside it the point is
                // held to the edge, so a drag goes on until the button is released.
                if (fingerDown_) {
                    fingerAt_ = Point(e.motion.x, e.motion.y);
                    out.push_back({WindowInputKind::Move, toFramePixels(picture().clamp(fingerAt_)), 0});
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                if (dialog_) {
                    const int on = dialogButtonAt(Point(e.button.x, e.button.y));
                    // Pressed on no and released on yes is no answer; it has to be the same button
                    // both times.
                    if (on != 0 && on == dialogPressed_) answer(on == 2);
                    dialogPressed_ = 0;
                } else if (fingerDown_) {
                    fingerDown_ = false;
                    fingerAt_ = Point(e.button.x, e.button.y);
                    out.push_back({WindowInputKind::Up, toFramePixels(picture().clamp(fingerAt_)), 0});
                }
                break;
            case SDL_KEYUP:
                if (dialog_) {
                    // The dialog's keys; the game hears none while it is up.
                    const SDL_Keycode key = e.key.keysym.sym;
                    // Alt with Return switches full screen on the way down, and its release must
                    // not be taken for a yes.
                    if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && !(e.key.keysym.mod & KMOD_ALT))
                        answer(true);
                    else if (key == SDLK_ESCAPE || key == SDLK_AC_BACK)
                        answer(false);
                } else if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
                    // Sent on release: if the game opens the dialog in reply, no release of the
                    // same key is left to close it again.
                    out.push_back({WindowInputKind::Key, {}, static_cast<int>(KeyCode::Back)});
                }
                break;
            default:
                break;
        }
    }
    // The game hears of each change once, when the events of this poll are all in: a window that hid and
    // came back within them (as a new window does while it is being mapped) never left.
    if ((hidden_ || unfocused_) != background_ && !closing_) {
        // Hidden and unfocused make one state: a window that loses focus and is then minimised
        // reports Background once, and Foreground only when neither holds any more.
        background_ = !background_;
        out.push_back({background_ ? WindowInputKind::Background : WindowInputKind::Foreground, {}, 0});
        // A finger held while the window went away is lifted where it was.
        fingerDown_ = false;
    }
    return !closing_;
}

// --- drawing ---------------------------------------------------------------------------------------------

namespace {

// Quads handed to SDL in one call at most (their indices are made once).
constexpr int kQuadsPerCall = 4096;

// The quad's vertex is SDL's, byte for byte: the quads go to SDL_RenderGeometry as they are.
static_assert(sizeof(QuadVertex) == sizeof(SDL_Vertex));
// With equal size and these three offsets, `drawQuads` can cast the vertices without copying; a
// field moved in either type stops the build here.
static_assert(offsetof(QuadVertex, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(QuadVertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(QuadVertex, u) == offsetof(SDL_Vertex, tex_coord));

SDL_BlendMode sdlBlend(QuadBlend blend) {
    return blend == QuadBlend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

}  // namespace

// An id is the index in `textures_` plus one, so the third texture gets 3. Deleted ids are handed
// out again first, so a caller must forget an id once it has deleted it.
TextureId SdlWindow::newTexture(int width, int height, const uint8_t* rgba) {
    if (!renderer_ || width <= 0 || height <= 0 || !rgba) return kNoTexture;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture) return kNoTexture;
    // The rows must follow each other without padding, 4 bytes a pixel.
    SDL_UpdateTexture(texture, nullptr, rgba, width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (!freeTextures_.empty()) {
        const TextureId id = freeTextures_.back();
        freeTextures_.pop_back();
        textures_[id - 1] = texture;
        return id;
    }
    textures_.push_back(texture);
    return static_cast<TextureId>(textures_.size());
}

void SdlWindow::deleteTexture(TextureId texture) {
    // An id that was already deleted is ignored; listed as free twice, it would later be given to
    // two textures.
    if (texture == kNoTexture || texture > textures_.size() || !textures_[texture - 1]) return;
    SDL_DestroyTexture(textures_[texture - 1]);
    // The slot stays, empty, so the ids of the other textures keep their meaning.
    textures_[texture - 1] = nullptr;
    freeTextures_.push_back(texture);
}

void SdlWindow::beginFrame(int width, int height) {
    if (!renderer_) return;
    // At least 1, because the scale below divides by both.
    frameWidth_ = std::max(1, width);
    frameHeight_ = std::max(1, height);
    // The last frame's target, scale and viewport are undone first, and the whole drawable is
    // cleared to black, which is what the bars beside the picture show.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetScale(renderer_, 1, 1);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // The frame's pixels are scaled onto the picture's area of the drawable (x and y apart when it is
    // stretched); the viewport is in scaled units.
    const PictureArea area = picture();
    const Size window = windowSize(), drawable = pixelSize();
    if (area.width <= 0 || window.width <= 0 || window.height <= 0) return;
    const double toDrawableX = drawable.width / window.width, toDrawableY = drawable.height / window.height;
    // With a picture 1024 wide in the window, a drawable twice as dense and a frame 1024 wide, the
    // scale is 1024 * 2 / 1024 = 2.
    const double scaleX = area.width * toDrawableX / frameWidth_,
                 scaleY = area.height * toDrawableY / frameHeight_;
    SDL_RenderSetScale(renderer_, static_cast<float>(scaleX), static_cast<float>(scaleY));
    // The offset is divided by the scale because SDL multiplies it again: a bar of 100 window
    // units is 200 drawable pixels, and at scale 2 that is written as 100.
    const SDL_Rect viewport{static_cast<int>(std::lround(area.x * toDrawableX / scaleX)),
                            static_cast<int>(std::lround(area.y * toDrawableY / scaleY)), frameWidth_,
                            frameHeight_};
    SDL_RenderSetViewport(renderer_, &viewport);
}

// Sends the following quads to an off-screen texture of the frame's size, or back to the window;
// `drawQuads` can then draw that texture as `kLayerTexture`.
void SdlWindow::drawIntoLayer(bool layer) {
    if (!renderer_) return;
    if (!layer) {
        // SDL keeps the window's scale and viewport while a texture is the target, so what
        // `beginFrame` set applies again here.
        SDL_SetRenderTarget(renderer_, nullptr);
        return;
    }
    // The layer is kept from frame to frame and made anew only when the frame's size changes.
    if (!layer_ || layerWidth_ != frameWidth_ || layerHeight_ != frameHeight_) {
        if (layer_) SDL_DestroyTexture(layer_);
        layer_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, frameWidth_,
                                   frameHeight_);
        layerWidth_ = layer_ ? frameWidth_ : 0;
        layerHeight_ = layer_ ? frameHeight_ : 0;
        if (!layer_) return;
        SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_BLEND);
    }
    SDL_SetRenderTarget(renderer_, layer_);
    // Every switch to the layer starts it in opaque black; nothing drawn there earlier remains.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
}

// `kNoTexture` draws the vertices in their plain colours. An id that is unknown or deleted, or a
// layer not yet made, draws nothing.
void SdlWindow::drawQuads(TextureId texture, QuadBlend blend, const QuadVertex* vertices, int count) {
    if (!renderer_ || count <= 0) return;
    SDL_Texture* sdlTexture = nullptr;
    if (texture == kLayerTexture) {
        if (!layer_) return;
        sdlTexture = layer_;
    } else if (texture != kNoTexture) {
        if (texture > textures_.size() || !textures_[texture - 1]) return;
        sdlTexture = textures_[texture - 1];
    }
    if (indices_.empty()) {
        // Two triangles a quad from its 4 corners: quad 1 uses vertices 4, 5, 6 and 4, 6, 7.
        indices_.resize(static_cast<size_t>(kQuadsPerCall) * 6);
        for (int q = 0; q < kQuadsPerCall; ++q) {
            const int v = q * 4;
            const int tri[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
            std::copy(tri, tri + 6, indices_.begin() + static_cast<ptrdiff_t>(q) * 6);
        }
    }
    if (sdlTexture) {
        // The blend mode is stored in the texture and not given with the call, so it is set for
        // each draw; without a texture, the renderer's own mode counts.
        SDL_SetTextureBlendMode(sdlTexture, sdlBlend(blend));
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend));
    }
    for (int first = 0; first < count; first += kQuadsPerCall) {
        // 10000 quads go out as 4096, 4096 and 1808. The vertex pointer moves on each time, so the
        // same indices from 0 fit every call.
        const int n = std::min(kQuadsPerCall, count - first);
        SDL_RenderGeometry(renderer_, sdlTexture, reinterpret_cast<const SDL_Vertex*>(vertices + first * 4),
                           n * 4, indices_.data(), n * 6);
    }
}

void SdlWindow::endFrame() {
    if (!renderer_) return;
    // The dialog belongs on the window even if the last quads went into the layer.
    SDL_SetRenderTarget(renderer_, nullptr);
    if (dialog_) drawDialog();
}

// Over the whole window: the game dimmed, and the dialog's picture in the middle.
void SdlWindow::drawDialog() {
    // Back to plain drawable pixels, so the dimming also covers the bars beside the picture.
    SDL_RenderSetScale(renderer_, 1, 1);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // Black at 150 of 255 leaves about 41 per cent of the game's brightness.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 150);
    SDL_RenderFillRect(renderer_, nullptr);
    const PictureArea area = dialogArea();
    const Size window = windowSize(), drawable = pixelSize();
    if (window.width <= 0 || window.height <= 0) return;
    const double toDrawableX = drawable.width / window.width, toDrawableY = drawable.height / window.height;
    // The same `dialogArea` serves `dialogButtonAt`, so the buttons are hit where they are drawn;
    // only the step to drawable pixels is added here.
    const SDL_FRect place{static_cast<float>(area.x * toDrawableX), static_cast<float>(area.y * toDrawableY),
                          static_cast<float>(area.width * toDrawableX),
                          static_cast<float>(area.height * toDrawableY)};
    SDL_RenderCopyF(renderer_, dialog_, nullptr, &place);
}

void SdlWindow::show() {
    if (renderer_) SDL_RenderPresent(renderer_);
}

// Reads the whole drawable, bars and dialog included, and not just the game's frame. It belongs
// between `endFrame` and `show`, since SDL leaves the contents undefined once they are presented.
// Before the first `beginFrame` it answers false.
bool SdlWindow::readPixels(PixelBuffer& out) {
    if (!renderer_ || frameWidth_ == 0) return false;
    const Size size = pixelSize();
    out.width = static_cast<int>(size.width);
    out.height = static_cast<int>(size.height);
    out.pixels.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(),
                                out.width * 4) == 0;
}

}  // namespace eng
