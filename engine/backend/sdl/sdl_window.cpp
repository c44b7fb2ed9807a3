#include "engine/backend/sdl/sdl_window.h"
#include "engine/engine.h"

#include <SDL.h>

// The icon's PNG decoder, private to this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WARNINGS
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <chrono>
#include <cmath>

#include "engine/input/input_delivery.h"
#include "engine/platform/application.h"
#include "engine/platform/fixed_step.h"
#include "engine/render/screenshot.h"
#include "engine/render/software_renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/view.h"

namespace eng {

SdlWindow::~SdlWindow() {
    close();
}

bool SdlWindow::open(std::string* error, int width, int height, const std::string& title) {
    if (window_) return true;
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        close();
        return false;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error) *error = "cannot open the window: " + why;
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return fail("cannot draw in the window");
    // The design canvas keeps its shape in any window: SDL letterboxes it and maps the mouse through the
    // bars into its pixels.
    SDL_RenderSetLogicalSize(renderer_, 1024, 768);
    closing_ = false;
    fingerDown_ = false;
    hidden_ = unfocused_ = background_ = false;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
}

void SdlWindow::close() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    const bool wasOpen = window_ != nullptr;
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    textureWidth_ = textureHeight_ = 0;
    if (wasOpen) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last one out shuts SDL down, with the session-bus connection its video brought up.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
}

bool SdlWindow::fullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool SdlWindow::setIcon(const std::string& pngFile) {
    if (!window_) return false;
    int w = 0, h = 0, n = 0;
    unsigned char* rgba = stbi_load(pngFile.c_str(), &w, &h, &n, 4);
    if (!rgba) return false;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgba, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon) SDL_SetWindowIcon(window_, icon);
    if (icon) SDL_FreeSurface(icon);
    stbi_image_free(rgba);
    return icon != nullptr;
}

int SdlWindow::askYesNo(const std::string& title, const std::string& question) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = window_;
    box.title = title.c_str();
    box.message = question.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return -1;
    // Closing the box without a button is a no.
    return pressed == 1 ? 1 : 0;
}

Size SdlWindow::pixelSize() const {
    if (!renderer_) return {};
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Size(w, h);
}

// Mouse positions come in the pixels of the logical canvas (SDL has taken the bars and the window's scale
// out); the view expects pixels of its frame.
Point SdlWindow::toFramePixels(int x, int y) const {
    int w = 0, h = 0;
    SDL_RenderGetLogicalSize(renderer_, &w, &h);
    const View* view = engine_ ? engine_->director().view() : nullptr;
    const Size frame = view ? view->frameSize() : Size(1024, 768);
    if (w <= 0 || h <= 0) return Point(x, y);
    return {x * frame.width / w, y * frame.height / h};
}

bool SdlWindow::pollEvents(std::vector<WindowInput>& out) {
    if (!window_) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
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
                // The game hears of each change once, however many events it took.
                if ((hidden_ || unfocused_) != background_ && !closing_) {
                    background_ = !background_;
                    out.push_back(
                        {background_ ? WindowInputKind::Background : WindowInputKind::Foreground, {}, 0});
                    // A finger held while the window went away is lifted where it was.
                    fingerDown_ = false;
                }
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_F11 ||
                    (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))) {
                    SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && !fingerDown_) {
                    fingerDown_ = true;
                    out.push_back({WindowInputKind::Down, toFramePixels(e.button.x, e.button.y), 0});
                }
                break;
            case SDL_MOUSEMOTION:
                if (fingerDown_)
                    out.push_back({WindowInputKind::Move, toFramePixels(e.motion.x, e.motion.y), 0});
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && fingerDown_) {
                    fingerDown_ = false;
                    out.push_back({WindowInputKind::Up, toFramePixels(e.button.x, e.button.y), 0});
                }
                break;
            case SDL_KEYUP:
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)
                    out.push_back({WindowInputKind::Key, {}, static_cast<int>(KeyCode::Back)});
                break;
            default:
                break;
        }
    }
    return !closing_;
}

void SdlWindow::present() {
    SoftwareRenderer& offscreen = engine_->offscreen();
    offscreen.render();
    present(offscreen);
}

void SdlWindow::present(const SoftwareRenderer& frame) {
    if (!renderer_) return;
    if (!texture_ || textureWidth_ != frame.width() || textureHeight_ != frame.height()) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                     frame.width(), frame.height());
        textureWidth_ = texture_ ? frame.width() : 0;
        textureHeight_ = texture_ ? frame.height() : 0;
        if (!texture_) return;
    }
    SDL_UpdateTexture(texture_, nullptr, frame.frame().pixels.data(), frame.width() * 4);
    SDL_RenderClear(renderer_);
    // Exact fit: the frame covers the whole window, x and y stretched independently.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

bool SdlWindow::readPixels(PixelBuffer& out) {
    if (!renderer_ || !texture_) return false;
    const Size size = pixelSize();
    out.resize(static_cast<int>(size.width), static_cast<int>(size.height));
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(),
                                out.width * 4) == 0;
}

bool deliverWindowInput(Engine& engine, const WindowInput& input, Point* design) {
    if (design) *design = Point();
    switch (input.kind) {
        case WindowInputKind::Down:
            return deliverTouch(engine, TouchPhase::Began, input.pixel, design);
        case WindowInputKind::Move:
            return deliverTouch(engine, TouchPhase::Moved, input.pixel, design);
        case WindowInputKind::Up:
            return deliverTouch(engine, TouchPhase::Ended, input.pixel, design);
        case WindowInputKind::Key:
            return deliverKey(engine, input.key);
        case WindowInputKind::Quit:
            engine.director().end();
            return true;
        // What the platform does when the app leaves the screen and comes back. The program makes these
        // calls itself at the start of the frame, as a script's do (desktop/window.cpp).
        case WindowInputKind::Background:
            if (Application* app = engine.application()) app->wentToBackground(engine);
            return true;
        case WindowInputKind::Foreground:
            if (Application* app = engine.application()) app->cameToForeground(engine);
            return true;
    }
    return false;
}

uint64_t runWindowLoop(SdlWindow& window, const WindowLoopHooks& hooks) {
    using Clock = std::chrono::steady_clock;
    Engine& engine = window.engine();
    Director& director = engine.director();
    FixedStep clock(director.frameInterval(), hooks.maxStepsPerFrame);
    std::vector<WindowInput> pending;
    uint64_t frames = 0;
    auto last = Clock::now();
    bool shown = false;

    auto input = [&] {
        for (const WindowInput& in : pending) {
            Point design;
            const bool delivered = deliverWindowInput(engine, in, &design);
            if (hooks.onInput) hooks.onInput(in, design, delivered);
        }
        pending.clear();
        if (hooks.eachFrame) hooks.eachFrame();
    };

    while (!director.ended() && window.isOpen()) {
        window.pollEvents(pending);
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
        const int steps = clock.advance(elapsed);
        for (int i = 0; i < steps && !director.ended(); ++i) {
            director.stepFrame(input);
            ++frames;
        }
        if (director.ended()) break;
        if (steps > 0 || !shown) {
            window.present();
            shown = true;
        } else {
            // Nothing due: sleep until the next frame rather than spin (a window without vsync).
            const double wait = clock.untilNext();
            SDL_Delay(static_cast<Uint32>(std::max(1.0, std::floor(wait * 1000))));
        }
    }
    return frames;
}

}  // namespace eng
