// Line slots: every object starts on a cache line and has its bytes to itself, from any thread, and the
// scene's nodes and timed actions are made there.
#include "engine/base/line_slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "engine/actions/action.h"
#include "engine/engine.h"
#include "engine/scene/sprite.h"

namespace {

bool onALine(const void* p) {
    return reinterpret_cast<uintptr_t>(p) % eng::line_slots::kLine == 0;
}

TEST(LineSlotsTest, EverySizeStartsOnALineAndKeepsItsBytes) {
    // Slot sizes, their edges, and sizes past the biggest slot, which come from the heap.
    for (size_t bytes : {size_t{0}, size_t{1}, size_t{64}, size_t{65}, size_t{200}, size_t{1024},
                         size_t{1025}, size_t{5000}}) {
        SCOPED_TRACE(bytes);
        std::vector<unsigned char*> taken;
        for (int k = 0; k < 300; ++k) {  // past one slab of 64 KB for the bigger slots
            auto* p = static_cast<unsigned char*>(eng::line_slots::take(bytes));
            ASSERT_TRUE(onALine(p));
            std::memset(p, k & 0xff, bytes);
            taken.push_back(p);
        }
        for (int k = 0; k < 300; ++k)
            for (size_t b = 0; b < bytes; ++b)
                ASSERT_EQ(taken[k][b], k & 0xff) << "slot " << k << " byte " << b;
        for (unsigned char* p : taken)
            eng::line_slots::give(p, bytes);
    }
}

TEST(LineSlotsTest, ThreadsTakingAndGivingAtOnceNeverShareASlot) {
    constexpr int kThreads = 4, kRounds = 2000;
    std::vector<std::thread> threads;
    std::vector<int> overwritten(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &overwritten] {
            std::vector<std::pair<uint32_t*, uint32_t>> mine;  // each slot and what its owner wrote
            for (int k = 0; k < kRounds; ++k) {
                auto* p = static_cast<uint32_t*>(eng::line_slots::take(128));
                const auto mark = static_cast<uint32_t>(t * kRounds + k);
                for (int w = 0; w < 32; ++w)
                    p[w] = mark;
                mine.emplace_back(p, mark);
                if (k % 3 == 2) {  // some given back while the others take
                    eng::line_slots::give(mine[mine.size() - 2].first, 128);
                    mine.erase(mine.end() - 2);
                }
            }
            for (const auto& [p, mark] : mine) {
                for (int w = 0; w < 32; ++w)
                    if (p[w] != mark) ++overwritten[t];
                eng::line_slots::give(p, 128);
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(overwritten[t], 0) << "thread " << t;
}

TEST(LineSlotsTest, NodesAndTimedActionsStartOnALine) {
    eng::Engine engine;
    for (int k = 0; k < 5; ++k) {
        eng::Sprite* sprite = eng::newSprite(engine, "missing.png");
        EXPECT_TRUE(onALine(sprite));
        eng::TimedPtr move = eng::moveBy(1, {1, 2});
        EXPECT_TRUE(onALine(move.get()));
        sprite->run(std::move(move));
    }
    engine.nursery().sweep();  // the sprites were never added: they go, and their actions with them
}

}  // namespace
