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

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/input/input_delivery.h"
#include "engine/platform/application.h"
#include "engine/render/software_renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/view.h"

namespace eng {

SdlWindow::~SdlWindow() {
    close();
}

bool SdlWindow::open(std::string* error, int width, int height, const std::string& title) {
    if (window_) return true;
    pictureLost_ = true;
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
    for (SDL_Texture* texture : textures_)
        if (texture) SDL_DestroyTexture(texture);
    textures_.clear();
    freeTextures_.clear();
    if (layer_) SDL_DestroyTexture(layer_);
    layer_ = nullptr;
    layerWidth_ = layerHeight_ = frameWidth_ = frameHeight_ = 0;
    if (renderer_) SDL_DestroyRenderer(renderer_);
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

namespace {

// Events after which what the window shows must be drawn again: it was uncovered, resized, shown again,
// or the renderer lost its targets.
bool losesPicture(const SDL_Event& e) {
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

bool SdlWindow::takeLostPicture() {
    const bool lost = pictureLost_;
    pictureLost_ = false;
    return lost;
}

bool SdlWindow::pollEvents(std::vector<WindowInput>& out) {
    if (!window_) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        pictureLost_ = pictureLost_ || losesPicture(e);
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
    // The game hears of each change once, when the events of this poll are all in: a window that hid and
    // came back within them (as a new window does while it is being mapped) never left.
    if ((hidden_ || unfocused_) != background_ && !closing_) {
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
static_assert(offsetof(QuadVertex, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(QuadVertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(QuadVertex, u) == offsetof(SDL_Vertex, tex_coord));

SDL_BlendMode sdlBlend(QuadBlend blend) {
    return blend == QuadBlend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

}  // namespace

TextureId SdlWindow::newTexture(int width, int height, const uint8_t* rgba) {
    if (!renderer_ || width <= 0 || height <= 0 || !rgba) return kNoTexture;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture) return kNoTexture;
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
    if (texture == kNoTexture || texture > textures_.size() || !textures_[texture - 1]) return;
    SDL_DestroyTexture(textures_[texture - 1]);
    textures_[texture - 1] = nullptr;
    freeTextures_.push_back(texture);
}

void SdlWindow::beginFrame(int width, int height) {
    if (!renderer_) return;
    frameWidth_ = std::max(1, width);
    frameHeight_ = std::max(1, height);
    SDL_SetRenderTarget(renderer_, nullptr);
    // Exact fit: frame pixels are stretched over the drawable size, x and y independently, unless the
    // renderer has a logical size of its own to map them.
    int logicalWidth = 0, logicalHeight = 0;
    SDL_RenderGetLogicalSize(renderer_, &logicalWidth, &logicalHeight);
    if (logicalWidth == 0) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        SDL_RenderSetScale(renderer_, static_cast<float>(w) / frameWidth_,
                           static_cast<float>(h) / frameHeight_);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
}

void SdlWindow::drawIntoLayer(bool layer) {
    if (!renderer_) return;
    if (!layer) {
        SDL_SetRenderTarget(renderer_, nullptr);
        return;
    }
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
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
}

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
        indices_.resize(static_cast<size_t>(kQuadsPerCall) * 6);
        for (int q = 0; q < kQuadsPerCall; ++q) {
            const int v = q * 4;
            const int tri[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
            std::copy(tri, tri + 6, indices_.begin() + static_cast<ptrdiff_t>(q) * 6);
        }
    }
    if (sdlTexture) {
        SDL_SetTextureBlendMode(sdlTexture, sdlBlend(blend));
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend));
    }
    for (int first = 0; first < count; first += kQuadsPerCall) {
        const int n = std::min(kQuadsPerCall, count - first);
        SDL_RenderGeometry(renderer_, sdlTexture, reinterpret_cast<const SDL_Vertex*>(vertices + first * 4),
                           n * 4, indices_.data(), n * 6);
    }
}

void SdlWindow::endFrame() {
    if (renderer_) SDL_SetRenderTarget(renderer_, nullptr);
}

void SdlWindow::show() {
    if (renderer_) SDL_RenderPresent(renderer_);
}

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
