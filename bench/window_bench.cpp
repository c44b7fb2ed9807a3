// The window's main-thread CPU per frame: the game's GPU path against a raw SDL program drawing the same
// quads (500 sprites of 32 x 32 pixels, moving and growing, in a 1024 x 768 window), same window, same
// pacing (as fast as presenting allows), same display. Run under a display (Xvfb will do):
//
//   window_bench game|raw [frames]
//
// prints "<mode> <microseconds of main-thread CPU a frame>" (tools/bench.sh prints the ratio), and on
// stderr where the frame's time goes: events, the frame update (the raw program's vertices), the quads
// handed to SDL, the present.
#include <SDL.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/actions/action.h"
#include "engine/backend/sdl/sdl_window.h"
#include "engine/engine.h"
#include "engine/render/quad_renderer.h"
#include "engine/render/screenshot.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"

namespace {

// Both programs use these two values, so they draw the same number of quads from the same size of
// picture.
constexpr int kSprites = 500;
constexpr int kSide = 32;

// CPU time of the calling thread, not elapsed time: sleeping until the display is ready adds
// nothing, and neither does work done on other threads.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

std::vector<uint8_t> picturePixels() {
    std::vector<uint8_t> rgba(kSide * kSide * 4);
    // One step of i is one RGBA pixel. Red is i modulo 256, so it climbs by 4 a pixel and repeats
    // every 64 pixels, which is two rows; alpha 255 keeps the picture opaque.
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = static_cast<uint8_t>(i), rgba[i + 1] = 90, rgba[i + 2] = 200, rgba[i + 3] = 255;
    return rgba;
}

// The window's drawing calls, timed: what of the quads' time is SDL's.
class TimedBackend : public eng::QuadBackend {
public:
    // Only a reference is kept, so the wrapped backend must outlive this object; runGame declares
    // the window first for that reason.
    explicit TimedBackend(eng::QuadBackend& to) : to_(to) {}
    // Texture calls and drawIntoLayer are forwarded untimed, so their cost shows in the quads part
    // of a frame but not in spent.
    eng::TextureId newTexture(int width, int height, const uint8_t* rgba) override {
        return to_.newTexture(width, height, rgba);
    }
    void deleteTexture(eng::TextureId texture) override { to_.deleteTexture(texture); }
    void beginFrame(int width, int height) override {
        const double start = threadSeconds();
        to_.beginFrame(width, height);
        spent += threadSeconds() - start;
    }
    void drawIntoLayer(bool layer) override { to_.drawIntoLayer(layer); }
    void drawQuads(eng::TextureId texture, eng::QuadBlend blend, const eng::QuadVertex* vertices,
                   int count) override {
        const double start = threadSeconds();
        to_.drawQuads(texture, blend, vertices, count);
        spent += threadSeconds() - start;
    }
    void endFrame() override {
        const double start = threadSeconds();
        to_.endFrame();
        spent += threadSeconds() - start;
    }
    // Seconds added up over the timed calls until the caller resets it.
    double spent = 0;

private:
    eng::QuadBackend& to_;
};

// Returns the CPU seconds per measured frame, or -1 when the window cannot be opened.
double runGame(int frames) {
    const std::string dir = (std::filesystem::temp_directory_path() / "panipuri-window-bench").string();
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> rgba = picturePixels();
    eng::writePng(dir + "/body.png", kSide, kSide, rgba.data());
    eng::Engine engine;
    engine.pictures().setFolders({dir});
    eng::Director& director = engine.director();
    director.setFrameInterval(0.016666668f);
    eng::Scene* scene = eng::newScene();
    eng::Layer* layer = eng::newLayer();
    scene->add(layer);
    for (int i = 0; i < kSprites; ++i) {
        eng::Sprite* s = eng::newSprite("body.png");
        // The multipliers scatter the sprites the same way in every run, and runRaw repeats the
        // formula: sprite 30 lands at x = 20 + 1110 % 980 = 150 and y = 20 + 1590 % 700 = 210. The
        // point is kept for the loop's place(home), because moveBy is relative and each round
        // would otherwise drift further.
        const eng::Point home(20 + (i * 37) % 980, 20 + (i * 53) % 700);
        s->setPosition(home);
        layer->add(s);
        // The raw program's saw-tooth: 15 x 7.5 points and a scale of 1 to 1.375 over 0.75 s, then back.
        s->run(
            eng::forever(eng::sequence(eng::together(eng::moveBy(0.75, {15, 7.5}), eng::scaleTo(0.75, 1.375)),
                                       eng::place(home), eng::scaleTo(0, 1))));
    }
    director.startWith(scene);
    eng::SdlWindow window;
    std::string error;
    if (!window.open(&error, 1024, 768, "window bench")) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return -1;
    }
    window.attach(engine);
    // The renderer draws through the timer, while polling and presenting go straight to the
    // window.
    TimedBackend backend(window);
    eng::QuadRenderer renderer(engine, backend);
    std::vector<eng::WindowInput> input;
    double spent = 0;
    double parts[4] = {};  // events, update, quads (SDL's queueing included), present
    // The first 60 frames are warm-up and come on top of the requested number: 600 requested
    // frames make 660 rounds, and the averages still divide by 600.
    for (int f = 0; f < frames + 60; ++f) {
        double at[5];
        at[0] = threadSeconds();
        window.pollEvents(input);
        // The events are dropped, as nothing here passes them to the engine.
        input.clear();
        at[1] = threadSeconds();
        director.stepFrame();
        at[2] = threadSeconds();
        renderer.renderFrame();
        at[3] = threadSeconds();
        window.show();
        at[4] = threadSeconds();
        if (f < 60) {  // past the first frames' uploads
            // Reset up to frame 59, so that the backend's time covers the same frames as parts.
            backend.spent = 0;
            continue;
        }
        // The parts are differences between neighbouring marks, so together they make up this sum.
        spent += at[4] - at[0];
        for (int k = 0; k < 4; ++k)
            parts[k] += at[k + 1] - at[k];
    }
    std::fprintf(stderr,
                 "game: events %.1f, update %.1f, quads %.1f (SDL's calls %.1f), present %.1f us a frame\n",
                 parts[0] / frames * 1e6, parts[1] / frames * 1e6, parts[2] / frames * 1e6,
                 backend.spent / frames * 1e6, parts[3] / frames * 1e6);
    return spent / frames;
}

double runRaw(int frames) {
    SDL_Init(SDL_INIT_VIDEO);
    // SDL reads this hint when a texture is created, so it has to be set before that.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");  // as the game's window smooths its pictures
    SDL_Window* window = SDL_CreateWindow("raw bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024,
                                          768, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // The fallback for a display without an accelerated renderer; it is requested without vsync.
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!window || !renderer) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        return -1;
    }
    const std::vector<uint8_t> rgba = picturePixels();
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
    SDL_UpdateTexture(texture, nullptr, rgba.data(), kSide * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    std::vector<SDL_Vertex> vertices(kSprites * 4);
    std::vector<int> indices;
    // Two triangles share the diagonal of each quad: quad 1 owns vertices 4 to 7 and gets indices
    // 4, 5, 6, 4, 6, 7. The indices never change, so they are built once and only the vertices are
    // rewritten per frame.
    for (int q = 0; q < kSprites; ++q)
        for (int k : {0, 1, 2, 0, 2, 3})
            indices.push_back(q * 4 + k);
    double spent = 0;
    double parts[4] = {};  // events, the quads' vertices, SDL's queueing, present
    SDL_Event e;
    for (int f = 0; f < frames + 60; ++f) {
        const double start = threadSeconds();
        while (SDL_PollEvent(&e)) {
        }
        const double polled = threadSeconds();
        // Time follows the frame number, not a clock, so the motion is the same at any speed; one
        // 0.75 s cycle takes 45 frames.
        const double t = f / 60.0;
        for (int i = 0; i < kSprites; ++i) {
            const float x = static_cast<float>(20 + (i * 37) % 980 + std::fmod(t, 0.75) * 20);
            // SDL's y grows downwards and the scene's upwards, hence the subtraction from 768 and
            // the minus sign on the motion: a height of 20 becomes 748.
            const float y = static_cast<float>(768 - (20 + (i * 53) % 700) - std::fmod(t, 0.75) * 10);
            // Half a side grows from 16 towards 22 pixels, which is 16 x 1.375, within a cycle.
            const float half = static_cast<float>(kSide / 2 * (1 + 0.5 * std::fmod(t, 0.75)));
            // Corners run clockwise from the top left; the texture coordinates below must keep the
            // same order.
            const float xs[4] = {x - half, x + half, x + half, x - half},
                        ys[4] = {y - half, y - half, y + half, y + half};
            const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; ++k)
                vertices[i * 4 + k] = {{xs[k], ys[k]}, {255, 255, 255, 255}, {us[k], vs[k]}};
        }
        const double built = threadSeconds();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderGeometry(renderer, texture, vertices.data(), kSprites * 4, indices.data(), kSprites * 6);
        const double queued = threadSeconds();
        SDL_RenderPresent(renderer);
        const double end = threadSeconds();
        // The same warm-up as in runGame, so the two averages are comparable.
        if (f < 60) continue;
        spent += end - start;
        parts[0] += polled - start, parts[1] += built - polled, parts[2] += queued - built;
        parts[3] += end - queued;
    }
    std::fprintf(stderr, "raw: events %.1f, update %.1f, quads %.1f, present %.1f us a frame\n",
                 parts[0] / frames * 1e6, parts[1] / frames * 1e6, parts[2] / frames * 1e6,
                 parts[3] / frames * 1e6);
    // The texture belongs to the renderer and the renderer to the window, so they are destroyed in
    // that order.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return spent / frames;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const int frames = argc > 2 ? std::atoi(argv[2]) : 600;
    // atoi gives 0 for text that is not a number, so such an argument ends here too.
    if ((mode != "game" && mode != "raw") || frames <= 0) {
        std::fprintf(stderr, "usage: window_bench game|raw [frames]\n");
        return 2;
    }
    const double perFrame = mode == "game" ? runGame(frames) : runRaw(frames);
    // A negative result means that the window or renderer could not be set up; the reason is
    // already on stderr.
    if (perFrame < 0) return 1;
    std::printf("%s %.1f\n", mode.c_str(), perFrame * 1e6);
    return 0;
}
