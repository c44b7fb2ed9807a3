// The window's main-thread CPU per frame, the game's GPU path against a raw SDL program drawing the same
// quads, same window (1024 x 768), same pacing (as fast as presenting allows), same display. Run under a
// display (Xvfb will do):
//
//   window_bench game|raw [frames]            500 sprites of 32 x 32 pixels, moving and growing
//   window_bench still|still-redrawn [seconds]   a screen that nothing moves, paced at 60 frames a second:
//                                             "<mode> <% of a core the process takes>", with a frame the
//                                             same as the last left undrawn, or drawn every time
//   window_bench autoplay-game|autoplay-raw [seconds]
//                                             the game's own frames: the autoplay's first `seconds` (60
//                                             by default), with its scene changes
//
// The first form prints "<mode> <microseconds of main-thread CPU a frame>" and on stderr where the frame's
// time goes (events, the frame update, the quads handed to SDL, the present). The second prints
// "<mode> p50 <us> p99 <us> mean <us> worst1% <ms>": the median, the 99th percentile and the mean
// main-thread CPU of a frame, and the slowest 1 % of frames added up. autoplay-game plays the game in the
// window as the program does (its new pictures decoded, uploaded and drawn as each scene appears, a frame
// the same as the last one not drawn); autoplay-raw first plays the same frames headless and records the
// quads the game hands its window, then uploads every picture before its first frame and draws the
// recorded quads with SDL alone. tools/bench.sh prints the ratios.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/autoplay.h"
#include "desktop/options.h"
#include "desktop/script.h"
#include "engine/actions/action.h"
#include "engine/backend/sdl/sdl_window.h"
#include "engine/base/fixed_step.h"
#include "engine/driver/headless_driver.h"
#include "engine/engine.h"
#include "engine/render/band_pool.h"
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

double runGame(int frames) {
    const std::string dir = (std::filesystem::temp_directory_path() / "panipuri-window-bench").string();
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> rgba = picturePixels();
    eng::writePng(dir + "/body.png", kSide, kSide, rgba.data());
    eng::Engine engine;
    engine.pictures().setFolders({dir});
    eng::Director& director = engine.director();
    director.setFrameInterval(0.016666668f);
    eng::Scene* scene = eng::newScene(engine);
    eng::Layer* layer = eng::newLayer(engine);
    scene->add(layer);
    for (int i = 0; i < kSprites; ++i) {
        eng::Sprite* s = eng::newSprite(engine, "body.png");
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
    TimedBackend backend(window);
    eng::QuadRenderer renderer(engine, backend);
    std::vector<eng::WindowInput> input;
    double spent = 0;
    double parts[4] = {};  // events, update, quads (SDL's queueing included), present
    for (int f = 0; f < frames + 60; ++f) {
        double at[5];
        at[0] = threadSeconds();
        window.pollEvents(input);
        input.clear();
        at[1] = threadSeconds();
        director.stepFrame();
        at[2] = threadSeconds();
        renderer.renderFrame();
        at[3] = threadSeconds();
        window.show();
        at[4] = threadSeconds();
        if (f < 60) {  // past the first frames' uploads
            backend.spent = 0;
            continue;
        }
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

// --- the game's own frames ---------------------------------------------------------------------------------

// The game of the autoplay from a first launch, on a data folder of its own, headless or for a window.
struct AutoplayGame {
    std::string dataDir;
    desktop::Script script = desktop::autoplayScript();
    std::unique_ptr<eng::Driver> driver;
    std::unique_ptr<desktop::ScriptPlayer> player;

    bool start() {
        dataDir = (std::filesystem::temp_directory_path() / "panipuri-window-bench-XXXXXX").string();
        if (!::mkdtemp(dataDir.data())) return false;
        std::string error;
        if (!desktop::prepareAutoplayStore(dataDir, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        eng::Settings settings;
        settings.dataDir = dataDir;
        settings.assetsDir = desktop::defaultAssetsDir();
        settings.connectivityProbeUrl = "http://127.0.0.1:9/";
        auto engine = std::make_unique<eng::Engine>(settings);
        engine->record().setKeeping(false);
        driver = std::make_unique<eng::Driver>(std::move(engine));
        player = std::make_unique<desktop::ScriptPlayer>(script);
        return true;
    }
    void step() {
        player->deliverDue(*driver);
        driver->step();
    }
    ~AutoplayGame() {
        driver.reset();
        std::error_code ec;
        if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
    }
};

// Prints the median, the 99th percentile and the mean of the frames' CPU, and the slowest 1 % added up.
void printFrames(const char* mode, std::vector<double> frames) {
    std::sort(frames.begin(), frames.end());
    const size_t n = frames.size();
    double sum = 0, worst = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += frames[i];
        if (i >= n - n / 100) worst += frames[i];
    }
    std::printf("%s p50 %.1f p99 %.1f mean %.1f worst1%% %.1f\n", mode, frames[n / 2] * 1e6,
                frames[std::min(n - 1, n * 99 / 100)] * 1e6, sum / n * 1e6, worst * 1e3);
}

// The game in the window as the program plays it: a frame stepped, drawn unless it is the last one again,
// and shown, one after the other as fast as presenting allows.
int runAutoplayGame(int frames) {
    AutoplayGame game;
    if (!game.start()) return 1;
    eng::SdlWindow window;
    std::string error;
    if (!window.open(&error, 1024, 768, "window bench")) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    eng::Engine& engine = game.driver->engine();
    window.attach(engine);
    eng::QuadRenderer renderer(engine, window);
    renderer.setBandPool(std::make_shared<eng::BandPool>(eng::BandPool::threadsForMachine(3)));
    std::vector<eng::WindowInput> input;
    std::vector<double> spent;
    spent.reserve(frames);
    for (int f = 0; f < frames; ++f) {
        const double start = threadSeconds();
        window.pollEvents(input);
        input.clear();
        if (window.takeLostPicture()) renderer.redrawNext();
        game.step();
        if (renderer.renderFrame()) window.show();
        spent.push_back(threadSeconds() - start);
    }
    std::fprintf(stderr, "autoplay-game: %llu frames drawn, %llu the same as the last\n",
                 static_cast<unsigned long long>(renderer.framesRendered()),
                 static_cast<unsigned long long>(renderer.framesKept()));
    printFrames("autoplay-game", std::move(spent));
    return 0;
}

// What the quad renderer hands a window, kept: every texture's pixels and every frame's calls.
class QuadTape : public eng::QuadBackend {
public:
    struct Call {
        enum Kind : uint8_t { Quads, IntoLayer, IntoFrame } kind = Quads;
        eng::TextureId texture = eng::kNoTexture;
        eng::QuadBlend blend = eng::QuadBlend::Normal;
        size_t first = 0;  // in `vertices`
        int count = 0;
    };
    struct Picture {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };
    eng::TextureId newTexture(int width, int height, const uint8_t* rgba) override {
        pictures.push_back(
            {width, height, std::vector<uint8_t>(rgba, rgba + static_cast<size_t>(width) * height * 4)});
        return static_cast<eng::TextureId>(pictures.size());
    }
    void deleteTexture(eng::TextureId) override {}
    void beginFrame(int, int) override { frames.push_back(calls.size()); }
    void drawIntoLayer(bool layer) override { calls.push_back({layer ? Call::IntoLayer : Call::IntoFrame}); }
    void drawQuads(eng::TextureId texture, eng::QuadBlend blend, const eng::QuadVertex* v,
                   int count) override {
        calls.push_back({Call::Quads, texture, blend, vertices.size(), count});
        vertices.insert(vertices.end(), v, v + 4 * count);
    }
    void endFrame() override {}

    std::vector<Picture> pictures;  // texture i + 1
    std::vector<Call> calls;
    std::vector<size_t> frames;  // each frame's first call; a frame not drawn repeats the one before
    std::vector<eng::QuadVertex> vertices;
};

// The same frames drawn by SDL alone: the game played headless first, its quads recorded; then every
// picture uploaded, and the frames drawn from the record.
int runAutoplayRaw(int frames) {
    QuadTape tape;
    std::vector<size_t> shownFrame;  // for each frame stepped, the recorded frame it shows
    {
        AutoplayGame game;
        if (!game.start()) return 1;
        eng::QuadRenderer renderer(game.driver->engine(), tape);
        for (int f = 0; f < frames; ++f) {
            game.step();
            renderer.renderFrame();
            shownFrame.push_back(tape.frames.size() - 1);
        }
    }
    tape.frames.push_back(tape.calls.size());
    SDL_Init(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Window* window = SDL_CreateWindow("raw bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024,
                                          768, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
               : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        return 1;
    }
    std::vector<SDL_Texture*> textures;
    for (const QuadTape::Picture& p : tape.pictures) {
        SDL_Texture* t =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
        SDL_UpdateTexture(t, nullptr, p.rgba.data(), p.width * 4);
        textures.push_back(t);
    }
    SDL_Texture* layer =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1024, 768);
    SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_BLEND);
    std::vector<int> indices;
    for (int q = 0; q < 4096; ++q)
        for (int k : {0, 1, 2, 0, 2, 3})
            indices.push_back(q * 4 + k);
    std::vector<double> spent;
    spent.reserve(frames);
    SDL_Event e;
    for (int f = 0; f < frames; ++f) {
        const double start = threadSeconds();
        while (SDL_PollEvent(&e)) {
        }
        const size_t shown = shownFrame[static_cast<size_t>(f)];
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (size_t c = tape.frames[shown]; c < tape.frames[shown + 1]; ++c) {
            const QuadTape::Call& call = tape.calls[c];
            if (call.kind != QuadTape::Call::Quads) {
                SDL_SetRenderTarget(renderer, call.kind == QuadTape::Call::IntoLayer ? layer : nullptr);
                if (call.kind == QuadTape::Call::IntoLayer) SDL_RenderClear(renderer);
                continue;
            }
            SDL_Texture* t = call.texture == eng::kLayerTexture ? layer
                             : call.texture == eng::kNoTexture  ? nullptr
                                                                : textures[call.texture - 1];
            const SDL_BlendMode blend =
                call.blend == eng::QuadBlend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
            if (t)
                SDL_SetTextureBlendMode(t, blend);
            else
                SDL_SetRenderDrawBlendMode(renderer, blend);
            for (int first = 0; first < call.count; first += 4096) {
                const int n = std::min(4096, call.count - first);
                SDL_RenderGeometry(
                    renderer, t, reinterpret_cast<const SDL_Vertex*>(&tape.vertices[call.first + first * 4]),
                    n * 4, indices.data(), n * 6);
            }
        }
        SDL_RenderPresent(renderer);
        spent.push_back(threadSeconds() - start);
    }
    std::fprintf(stderr, "autoplay-raw: %zu pictures uploaded first, %zu frames recorded\n",
                 tape.pictures.size(), tape.frames.size() - 1);
    printFrames("autoplay-raw", std::move(spent));
    for (SDL_Texture* t : textures)
        SDL_DestroyTexture(t);
    SDL_DestroyTexture(layer);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// --- a still screen ------------------------------------------------------------------------------------

// The process's CPU (every thread: the GPU driver's too) in seconds.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// A screen of the game's pictures that nothing moves, in the window paced as the program paces it (a frame
// stepped every 1/60 s, sleeping in between): the share of a core the process takes over `seconds`, with
// a frame the same as the last left undrawn, or (`redrawn`) drawn and shown every time as before.
int runStill(double seconds, bool redrawn) {
    eng::Engine engine;
    engine.pictures().setFolders({desktop::defaultAssetsDir()});
    eng::Director& director = engine.director();
    eng::Scene* scene = eng::newScene(engine);
    const struct {
        const char* picture;
        double x, y;
    } placed[] = {{"Main_screen_bg.jpg", 512, 384},
                  {"main_screen_character_1.png", 246, 350},
                  {"plat.png", 589, 189},
                  {"Main_scren_Play_1.png", 860, 115},
                  {"Multi_Button.png", 50, 710}};
    for (const auto& p : placed) {
        eng::Sprite* s = eng::newSprite(engine, p.picture);
        s->setPosition(p.x, p.y);
        scene->add(s);
    }
    director.startWith(scene);
    eng::SdlWindow window;
    std::string error;
    if (!window.open(&error, 1024, 768, "window bench")) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    window.attach(engine);
    eng::QuadRenderer renderer(engine, window);
    eng::FixedStep clock(director.frameInterval(), 5);
    std::vector<eng::WindowInput> input;
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    const auto begin = last;
    double cpuFrom = 0;
    Clock::time_point wallFrom;
    bool measuring = false;
    for (;;) {
        window.pollEvents(input);
        input.clear();
        if (window.takeLostPicture()) renderer.redrawNext();
        const auto now = Clock::now();
        const double since = std::chrono::duration<double>(now - begin).count();
        if (!measuring && since >= 1) {  // past the first frames
            measuring = true;
            cpuFrom = processSeconds();
            wallFrom = now;
        }
        if (since >= 1 + seconds) break;
        const int steps = clock.advance(std::chrono::duration<double>(now - last).count());
        last = now;
        for (int i = 0; i < steps; ++i)
            director.stepFrame();
        if (steps > 0) {
            if (redrawn) renderer.redrawNext();
            if (renderer.renderFrame()) window.show();
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.001, clock.untilNext())));
        }
    }
    const double cpu = processSeconds() - cpuFrom;
    const double wall = std::chrono::duration<double>(Clock::now() - wallFrom).count();
    std::printf("%s %.2f\n", redrawn ? "still-redrawn" : "still", cpu / wall * 100);
    std::fprintf(stderr, "%s: %llu frames drawn, %llu the same as the last, %% of a core over %.0f s\n",
                 redrawn ? "still-redrawn" : "still",
                 static_cast<unsigned long long>(renderer.framesRendered()),
                 static_cast<unsigned long long>(renderer.framesKept()), wall);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "still" || mode == "still-redrawn")
        return runStill(argc > 2 ? std::atof(argv[2]) : 10, mode == "still-redrawn");
    if (mode == "autoplay-game" || mode == "autoplay-raw") {
        const double seconds = argc > 2 ? std::atof(argv[2]) : 60;
        const int frames = static_cast<int>(seconds * 60);
        if (frames <= 0) return 2;
        return mode == "autoplay-game" ? runAutoplayGame(frames) : runAutoplayRaw(frames);
    }
    const int frames = argc > 2 ? std::atoi(argv[2]) : 600;
    if ((mode != "game" && mode != "raw") || frames <= 0) {
        std::fprintf(stderr,
                     "usage: window_bench game|raw [frames] | autoplay-game|autoplay-raw [seconds]\n");
        return 2;
    }
    const double perFrame = mode == "game" ? runGame(frames) : runRaw(frames);
    if (perFrame < 0) return 1;
    std::printf("%s %.1f\n", mode.c_str(), perFrame * 1e6);
    return 0;
}
