// A few threads that share out the bands of a frame: the software renderer decodes a scene's new pictures
// side by side on them, and draws a screenshot in strips of rows on them, each deflated as it is drawn.
//
// - The threads are started once, when the pool is made (only a run that takes screenshots makes one), and
//   joined when it is destroyed.
// - `run` hands out the bands of one batch to the pool's threads and to the caller, which works on its own
//   batch too, and returns once every band is done. Two threads may run batches at once (the game thread
//   decoding the pictures of a frame while the screenshot writer draws the last one): the pool's threads
//   take bands of the newest batch first (the game thread's holds up the game), and each caller works on
//   its own.
// - What a batch computes must not depend on which thread does a band nor in what order: each band writes
//   only its own part of the result.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class BandPool {
public:
    // Starts `threads` threads (0: the caller does every band alone).
    explicit BandPool(int threads);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    // Calls band(i) for each i in [0, count), on the pool's threads and the caller's; returns when all are
    // done.
    void run(int count, const std::function<void(int)>& band);
    int threads() const { return static_cast<int>(threads_.size()); }

    // A pool for the machine: a thread for each core beyond the first, at most `most`.
    static int threadsForMachine(int most);

private:
    struct Batch;
    void work();
    // Takes the next band of `batch`, under the lock; answers -1 when none is left.
    int take(Batch& batch);

    std::mutex mutex_;
    std::condition_variable wake_;  // a batch came, or the pool stops
    std::deque<Batch*> batches_;    // those with bands not yet taken
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Runs the bands on `pool`, or one after the other on this thread when there is none.
void forEachBand(BandPool* pool, int count, const std::function<void(int)>& band);

}  // namespace eng
