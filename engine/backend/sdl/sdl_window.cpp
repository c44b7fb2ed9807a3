#include "engine/backend/sdl/sdl_window.h"
#include "engine/engine.h"

#include <SDL.h>

#include <chrono>
#include <cmath>

#include "engine/input/input_delivery.h"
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
    closing_ = false;
    fingerDown_ = false;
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

Size SdlWindow::pixelSize() const {
    if (!renderer_) return {};
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Size(w, h);
}

// Mouse positions come in window coordinates; the view expects pixels of its frame, which the window shows
// stretched over whatever size it has now.
Point SdlWindow::toFramePixels(int x, int y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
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
                if (e.window.event == SDL_WINDOWEVENT_CLOSE && !closing_) {
                    out.push_back({WindowInputKind::Quit, {}, 0});
                    closing_ = true;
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
