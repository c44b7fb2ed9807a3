// Heap allocations over the whole built-in autoplay, counted by this binary's own operator new.
//
// A frame in which the game builds something (a screen, a sprite, an action, a timer, a sound) may
// allocate; a steady frame, in which the scene graph only moves, answers touches and draws nothing new,
// must not: not in the run's log lines, not in the activity look-ups, not in the input router, not in
// the trace.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "desktop/autoplay.h"
#include "desktop/script.h"
#include "desktop/trace.h"
#include "engine/base/event_record.h"
#include "engine/driver/headless_driver.h"
#include "engine/engine.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"
#include "engine/scene/timers.h"

// This binary counts every heap allocation.
#include "tests/support/counting_allocator.h"

namespace {

namespace fs = std::filesystem;

// What the game has built: its nodes, their running actions and the pending timers. A frame that
// changes any of it (or plays a sound, writes the store, changes the scene) built something.
struct Built {
    size_t nodes = 0, actions = 0, timers = 0;
    uintptr_t pictures = 0;  // the sprites' pictures, summed: a flipbook's new frame shows here
    uint64_t events = 0;
    bool operator==(const Built&) const = default;
};

void countTree(const eng::Node* node, Built& b) {
    if (!node) return;
    ++b.nodes;
    b.actions += node->actionCount();
    if (const auto* sprite = dynamic_cast<const eng::Sprite*>(node))
        b.pictures += reinterpret_cast<uintptr_t>(sprite->picture()) * (b.nodes | 1);
    for (const eng::Node* child : node->children())
        countTree(child, b);
}

struct FrameCount {
    uint64_t frame;
    uint64_t allocations;
};

// The autoplay as the program plays it headless, its events read (and dropped) by a trace writer that
// is not open. What a frame builds cannot all be seen from outside: a screen's timer that swaps itself
// for another (its scale polling starting) or a flipbook restarting on the frame it shows leave the
// counts as they were. So a screen entered may have one such frame; every other steady frame, the
// polling, the moves and the touches, allocates nothing.
TEST(AutoplayAllocations, SteadyFramesAllocateNothing) {
    std::string pattern = (fs::temp_directory_path() / "panipuri-allocations-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    std::string error;
    ASSERT_TRUE(desktop::prepareAutoplayStore(pattern, error)) << error;

    eng::Settings settings;
    settings.dataDir = pattern;
    settings.fixedClock = true;
    auto engine = std::make_unique<eng::Engine>(settings);
    // As the program runs it: the record streams every event to the trace.
    desktop::TraceWriter trace;
    engine->record().setKeeping(false);
    eng::Engine& game = *engine;
    eng::Driver driver(std::move(engine));

    const desktop::Script script = desktop::autoplayScript();
    // What the game built shows in the sounds, the store, the scenes and the replies it records.
    uint64_t building = 0, scenes = 0;
    game.record().setListener([&trace, &building, &scenes](const eng::RecordedEvent& e) {
        if (e.kind == eng::EventKind::Scene) ++scenes;
        trace.write(e);
        const bool quiet = e.kind == eng::EventKind::Log || e.kind == eng::EventKind::Activity ||
                           e.kind == eng::EventKind::Input;
        if (!quiet) ++building;
    });
    auto built = [&] {
        Built b;
        countTree(game.director().currentScene(), b);
        if (game.director().inTransition()) countTree(game.director().outgoingScene(), b);
        b.timers = game.timers().count();
        b.events = building;
        return b;
    };
    std::vector<FrameCount> allocating;
    uint64_t frames = 0, steady = 0, before = countingalloc::heapAllocations.load();
    Built builtBefore = built();
    desktop::RunHooks hooks;
    hooks.afterFrame = [&] {
        ++frames;
        const Built now = built();
        const uint64_t count = countingalloc::heapAllocations.load();
        if (now == builtBefore) {
            ++steady;
            if (count != before) allocating.push_back({game.director().frames(), count - before});
        }
        builtBefore = built();
        before = countingalloc::heapAllocations.load();
    };
    desktop::runScript(driver, script, 1e9, hooks);
    EXPECT_GT(frames, 15000u);
    EXPECT_LE(allocating.size(), scenes) << "of " << steady << " steady frames in " << frames;
    for (size_t i = 0; i < allocating.size() && i < 20; ++i)
        std::printf("frame %llu allocated %llu times\n", static_cast<unsigned long long>(allocating[i].frame),
                    static_cast<unsigned long long>(allocating[i].allocations));
    std::printf("%llu frames, %llu steady, %zu of them allocating\n", static_cast<unsigned long long>(frames),
                static_cast<unsigned long long>(steady), allocating.size());
    fs::remove_all(pattern);
}

}  // namespace
