#include "engine/render/band_pool.h"

#include <algorithm>

namespace eng {

struct BandPool::Batch {
    const std::function<void(int)>* band = nullptr;
    int count = 0;
    int next = 0;                      // the next band to take
    int done = 0;                      // bands finished
    std::condition_variable finished;  // its last band is done: only its caller waits for it
};

BandPool::BandPool(int threads) {
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

BandPool::~BandPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

int BandPool::threadsForMachine(int most) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, std::max(0, most));
}

int BandPool::take(Batch& batch) {
    if (batch.next >= batch.count) return -1;
    const int i = batch.next++;
    if (batch.next == batch.count) std::erase(batches_, &batch);
    return i;
}

void BandPool::run(int count, const std::function<void(int)>& band) {
    if (count <= 0) return;
    if (threads_.empty() || count == 1) {
        for (int i = 0; i < count; ++i)
            band(i);
        return;
    }
    Batch batch;
    batch.band = &band;
    batch.count = count;
    std::unique_lock<std::mutex> lock(mutex_);
    batches_.push_back(&batch);
    lock.unlock();
    // As many of the pool's threads as there are bands beyond the caller's first.
    if (count - 1 >= threads())
        wake_.notify_all();
    else
        for (int i = 1; i < count; ++i)
            wake_.notify_one();
    lock.lock();
    for (int i; (i = take(batch)) >= 0;) {
        lock.unlock();
        band(i);
        lock.lock();
        ++batch.done;
    }
    batch.finished.wait(lock, [&batch] { return batch.done == batch.count; });
}

void BandPool::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !batches_.empty(); });
        if (batches_.empty()) return;
        // The newest batch first: the game thread's pictures hold up the game, an older batch of strips only
        // the screenshot writer, which goes on with it meanwhile.
        Batch& batch = *batches_.back();
        const int i = take(batch);
        lock.unlock();
        (*batch.band)(i);
        lock.lock();
        // The caller waits for the last band; once it has seen it, the batch is gone.
        if (++batch.done == batch.count) batch.finished.notify_one();
    }
}

void forEachBand(BandPool* pool, int count, const std::function<void(int)>& band) {
    if (pool) {
        pool->run(count, band);
        return;
    }
    for (int i = 0; i < count; ++i)
        band(i);
}

}  // namespace eng
