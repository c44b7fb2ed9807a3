#include "desktop/screenshots.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/platform/log.h"
#include "engine/render/band_pool.h"
#include "engine/render/screenshot.h"
#include "engine/render/software_renderer.h"

namespace desktop {

std::vector<ScreenshotRequest> screenshotsOf(const Options& options, const Script& script,
                                             const std::string& scriptName) {
    std::vector<ScreenshotRequest> all = options.screenshots;
    for (const ScriptEvent& e : script.events)
        if (e.kind == ScriptEventKind::Screenshot)
            all.push_back({e.t, e.file, scriptName + ": line " + std::to_string(e.line) + ": screenshot"});
    std::stable_sort(all.begin(), all.end(),
                     [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.t < b.t; });
    return all;
}

namespace {
// Frames that may wait for the worker at once (each holds one framebuffer). With one only, the game waits
// for each screenshot to be written before it draws the next: about a third slower.
constexpr size_t kMaxWaiting = 2;
// The band pool's threads, at most (fewer on a smaller machine).
constexpr int kMostBandThreads = 6;
}  // namespace

struct ScreenshotTaker::Job {
    eng::PngFile png;
    std::string path;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

ScreenshotTaker::ScreenshotTaker(std::vector<ScreenshotRequest> requests)
    : requests_(std::move(requests)), lastStrips_(std::make_unique<eng::PngStripMemory>()) {
    std::stable_sort(requests_.begin(), requests_.end(),
                     [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.t < b.t; });
}

ScreenshotTaker::~ScreenshotTaker() {
    finish();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void ScreenshotTaker::afterFrame(eng::Engine& engine, double now) {
    for (; next_ < requests_.size() && requests_[next_].t <= now + kTimeEpsilon; ++next_) {
        const std::string& path = requests_[next_].file;
        std::unique_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return busy_ < kMaxWaiting; });
            if (!spare_.empty()) {
                job = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (!job) job = std::make_unique<Job>();
        eng::SoftwareRenderer& renderer = engine.offscreen();
        if (!bands_) {
            bands_ = std::make_shared<eng::BandPool>(eng::BandPool::threadsForMachine(kMostBandThreads));
            renderer.setBandPool(bands_);
        }
        renderer.render();
        if (!job->png.open(path)) {
            eng::logAt(eng::kLogError, "render", "cannot write the screenshot \"%s\"", path.c_str());
            std::lock_guard<std::mutex> lock(mutex_);
            ++failed_;
            spare_.push_back(std::move(job));
            continue;
        }
        job->path = path;
        job->width = renderer.width();
        job->height = renderer.height();
        // The job's buffer, written already, is the one the next frame is drawn into.
        job->pixels = renderer.takeFramePixels(std::move(job->pixels));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(job));
            ++busy_;
            if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
        }
        changed_.notify_all();
    }
}

void ScreenshotTaker::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        std::unique_ptr<Job> job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        job->png.write(job->width, job->height, job->pixels.data(), bands_.get(), lastStrips_.get());
        const bool ok = job->png.close();
        // The frame is kept with the job, for a frame to come to be drawn into: allocating and clearing a
        // new framebuffer at each screenshot cost the game thread more than drawing it.
        if (!ok) std::fprintf(stderr, "render: cannot write the screenshot \"%s\"\n", job->path.c_str());
        lock.lock();
        if (!ok) ++failed_;
        spare_.push_back(std::move(job));
        --busy_;
        changed_.notify_all();
    }
}

void ScreenshotTaker::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return busy_ == 0; });
}

int ScreenshotTaker::failed() {
    finish();
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

std::vector<ScreenshotRequest> ScreenshotTaker::notTaken() const {
    return {requests_.begin() + static_cast<std::ptrdiff_t>(next_), requests_.end()};
}

}  // namespace desktop
