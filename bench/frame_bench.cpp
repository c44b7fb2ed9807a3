// Frames of a scene of 500 animated sprites: the time of a frame and the heap allocations in it.
//
// Every sprite runs a looping move, scale and frame animation, as the busiest screens do. A steady frame
// should cost well under 50 microseconds and allocate nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/actions/action.h"
#include "engine/engine.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

void* allocate(std::size_t size, std::size_t align = 0) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* p = align > alignof(std::max_align_t)
                  ? std::aligned_alloc(align, (size + align - 1) / align * align)
                  : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

constexpr int kSprites = 500;

// Boots the director of a fresh engine on a scene of sprites, each with its looping action.
void buildScene(eng::Engine& engine) {
    eng::Director& director = engine.director();
    director.setFrameInterval(0.016666668f);
    eng::Scene* scene = eng::newScene();
    eng::Layer* layer = eng::newLayer();
    scene->add(layer);
    const std::vector<std::string> frames = {"bench_walk1.png", "bench_walk2.png", "bench_walk3.png"};
    for (int i = 0; i < kSprites; ++i) {
        eng::Sprite* s = eng::newSprite("bench_body.png");
        s->setPosition(2.0 * i, 384);
        layer->add(s);
        s->run(eng::forever(
            eng::sequence(eng::moveBy(0.5, {10, 5}), eng::scaleTo(0.25, 1.5), eng::flipbook(frames, 0.1))));
    }
    director.startWith(scene);
    // Past the first rounds, so every vector has its room.
    for (int i = 0; i < 120; ++i)
        director.stepFrame();
}

template <class Frame>
void measure(benchmark::State& state, Frame frame) {
    eng::Engine engine;
    buildScene(engine);
    const uint64_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state)
        frame(engine);
    const uint64_t allocations = g_allocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["sprites"] = kSprites;
}

// A whole frame of the director's loop (no renderer attached).
void BM_Frame(benchmark::State& state) {
    measure(state, [](eng::Engine& engine) { engine.director().stepFrame(); });
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

// The action step of a frame alone.
void BM_ActionStep(benchmark::State& state) {
    uint64_t frame = 1000000;
    measure(state, [&frame](eng::Engine& engine) { engine.actions().update(0.016666668f, ++frame); });
}
BENCHMARK(BM_ActionStep)->Unit(benchmark::kMicrosecond);

}  // namespace

// Every heap allocation of the process is counted.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return allocate(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return allocate(size, static_cast<std::size_t>(align));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

BENCHMARK_MAIN();
