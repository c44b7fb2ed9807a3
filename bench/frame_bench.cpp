// Frames of a scene of animated sprites (100, 500, 2,000 and 10,000): the time of a frame and the heap
// allocations in it; the update alone, and the update with drawing on each path (the software renderer's
// framebuffer, on one thread and in bands on a pool, and the GPU path's list of quads built against a
// backend that only counts them).
//
// Every sprite runs a looping move there and back, scale and frame animation, as the busiest screens do. A
// steady frame of 500 sprites should cost well under 50 microseconds with its quads and allocate nothing.
//
// The growth runs (1,000, 10,000 and 100,000 sprites) show the cost of 1,000 sprites (`per_1k`), and at the
// end the cost of a sprite at 100,000 against its cost at 1,000: it should stay within 1.3x.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/actions/action.h"
#include "engine/assets/pictures.h"
#include "engine/engine.h"
#include "engine/render/band_pool.h"
#include "engine/render/quad_renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/software_renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
// Every heap allocation of the process is counted.
#include "tests/support/counting_allocator.h"

namespace {

// A folder of the benchmark's pictures: a 32 x 32 body and three frames of a walk.
const std::string& pictureFolder() {
    static const std::string folder = [] {
        const std::string dir = (std::filesystem::temp_directory_path() / "panipuri-bench").string();
        std::filesystem::create_directories(dir);
        std::vector<uint8_t> rgba(32 * 32 * 4);
        for (const char* name : {"bench_body.png", "bench_walk1.png", "bench_walk2.png", "bench_walk3.png"}) {
            for (size_t i = 0; i < rgba.size(); i += 4) {
                rgba[i] = static_cast<uint8_t>(i * 7), rgba[i + 1] = static_cast<uint8_t>(name[7] * 3);
                rgba[i + 2] = 200, rgba[i + 3] = (i / 4) % 5 == 0 ? 128 : 255;
            }
            eng::writePng(dir + "/" + name, 32, 32, rgba.data());
        }
        return dir;
    }();
    return folder;
}

// Boots the director of a fresh engine on a scene of `count` sprites, each with its looping action.
void buildScene(eng::Engine& engine, int count) {
    engine.pictures().setFolders({pictureFolder()});
    eng::Director& director = engine.director();
    director.setFrameInterval(0.016666668f);
    eng::Scene* scene = eng::newScene(engine);
    eng::Layer* layer = eng::newLayer(engine);
    scene->add(layer);
    const std::vector<std::string> frames = {"bench_walk1.png", "bench_walk2.png", "bench_walk3.png"};
    for (int i = 0; i < count; ++i) {
        eng::Sprite* s = eng::newSprite(engine, "bench_body.png");
        s->setPosition(20 + (i * 37) % 980, 20 + (i * 53) % 700);
        layer->add(s);
        // The sprite moves there and back, so it stays on the frame however many frames a run takes: one
        // that drifted off it would have its quad left out, and a run of few sprites (many frames) would
        // cost less a sprite than a run of many.
        s->run(eng::forever(eng::sequence(eng::moveBy(0.5, {10, 5}), eng::scaleTo(0.25, 1.5),
                                          eng::flipbook(frames, 0.1), eng::moveBy(0.5, {-10, -5}))));
    }
    director.startWith(scene);
    // Past the first rounds, so every vector has its room.
    for (int i = 0; i < 120; ++i)
        director.stepFrame();
}

// The GPU path's backend in the benchmark: takes the quads and counts them.
class QuadCounter : public eng::QuadBackend {
public:
    eng::TextureId newTexture(int, int, const uint8_t*) override { return ++textures; }
    void deleteTexture(eng::TextureId) override {}
    void beginFrame(int, int) override {}
    void drawIntoLayer(bool) override {}
    void drawQuads(eng::TextureId, eng::QuadBlend, const eng::QuadVertex* v, int n) override {
        quads += n;
        benchmark::DoNotOptimize(v);
    }
    void endFrame() override {}
    eng::TextureId textures = 0;
    uint64_t quads = 0;
};

template <class Frame>
void measure(benchmark::State& state, Frame frame) {
    const int count = static_cast<int>(state.range(0));
    eng::Engine engine;
    buildScene(engine, count);
    // The first drawing decodes and uploads the pictures; the quad renderer fills two lists in turn, so
    // both get their room before the frames are counted.
    frame(engine);
    frame(engine);
    const uint64_t before = countingalloc::heapAllocations.load(std::memory_order_relaxed);
    for (auto _ : state)
        frame(engine);
    const uint64_t allocations = countingalloc::heapAllocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["sprites"] = count;
    // The time of 1,000 sprites' share of a frame, in seconds (shown scaled, "12.5u" for 12.5 us).
    state.counters["per_1k"] = benchmark::Counter(
        count / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void spriteCounts(benchmark::internal::Benchmark* b) {
    for (int n : {100, 500, 2000, 10000})
        b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

// How the cost grows with the scene: each figure per sprite should stay about the same from 1,000 sprites
// to 100,000.
constexpr int kFewSprites = 1000;
constexpr int kManySprites = 100000;
void growthCounts(benchmark::internal::Benchmark* b) {
    for (int n : {kFewSprites, 10000, kManySprites})
        b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

// A whole frame of the director's loop: the update alone.
void BM_Update(benchmark::State& state) {
    measure(state, [](eng::Engine& engine) { engine.director().stepFrame(); });
}
BENCHMARK(BM_Update)->Apply(spriteCounts);
BENCHMARK(BM_Update)->Name("BM_UpdateGrowth")->Apply(growthCounts);

// The update and the GPU path's frame: the list of quads handed to a backend that only counts them.
void BM_UpdateAndQuadList(benchmark::State& state) {
    QuadCounter counter;
    std::unique_ptr<eng::QuadRenderer> renderer;
    measure(state, [&](eng::Engine& engine) {
        if (!renderer) renderer = std::make_unique<eng::QuadRenderer>(engine, counter);
        engine.director().stepFrame();
        renderer->redrawNext();  // drawn even where the sprites' flipbooks hold a frame still
        renderer->renderFrame();
    });
    renderer.reset();
}
BENCHMARK(BM_UpdateAndQuadList)->Apply(spriteCounts);
BENCHMARK(BM_UpdateAndQuadList)->Name("BM_UpdateAndQuadListGrowth")->Apply(growthCounts);

// The update and the software renderer's 1024 x 768 framebuffer (screenshots, headless).
void BM_UpdateAndSoftwareDraw(benchmark::State& state) {
    measure(state, [](eng::Engine& engine) {
        engine.director().stepFrame();
        engine.offscreen().redrawNext();
        engine.offscreen().render();
    });
}
BENCHMARK(BM_UpdateAndSoftwareDraw)->Apply(spriteCounts);

// The same, the framebuffer drawn in bands on a pool of 3 threads besides the caller's, as the screenshots
// draw it.
void BM_UpdateAndSoftwareDrawInBands(benchmark::State& state) {
    auto pool = std::make_shared<eng::BandPool>(3);
    measure(state, [&pool](eng::Engine& engine) {
        if (pool) engine.offscreen().setBandPool(std::move(pool));
        engine.director().stepFrame();
        engine.offscreen().redrawNext();
        engine.offscreen().render();
    });
}
BENCHMARK(BM_UpdateAndSoftwareDrawInBands)->Apply(spriteCounts);

// The action step of a frame alone.
void BM_ActionStep(benchmark::State& state) {
    uint64_t frame = 1000000;
    measure(state, [&frame](eng::Engine& engine) { engine.actions().update(0.016666668f, ++frame); });
}
BENCHMARK(BM_ActionStep)->Arg(500)->Unit(benchmark::kMicrosecond);

// The console's report, which also keeps the CPU time per sprite of each growth run, by benchmark and
// sprite count, for the summary at the end.
class GrowthReporter : public benchmark::ConsoleReporter {
public:
    // In colour on a terminal only, as the library's own report.
    GrowthReporter() : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
    void ReportRuns(const std::vector<Run>& reports) override {
        benchmark::ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            const std::string name = run.run_name.function_name;
            const auto sprites = run.counters.find("sprites");
            if (run.error_occurred || run.run_type != Run::RT_Iteration || sprites == run.counters.end() ||
                name.find("Growth") == std::string::npos || run.iterations == 0)
                continue;
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            perSprite[name][static_cast<int>(sprites->second.value)] = seconds / sprites->second.value;
        }
    }
    // "BM_UpdateGrowth 100000:1000 per sprite 1.12x (32.3 / 12.4 us per 1,000)" for each growth benchmark
    // that ran at both counts.
    void printRatios() const {
        for (const auto& [name, bySprites] : perSprite) {
            const auto few = bySprites.find(kFewSprites), many = bySprites.find(kManySprites);
            if (few == bySprites.end() || many == bySprites.end() || few->second <= 0) continue;
            std::printf("%s %d:%d per sprite %.2fx (%.1f / %.1f us per 1,000; at most 1.3x)\n", name.c_str(),
                        kManySprites, kFewSprites, many->second / few->second, many->second * 1e9,
                        few->second * 1e9);
        }
    }

private:
    std::map<std::string, std::map<int, double>> perSprite;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
