// The run's screenshots: PNGs of the frames at the times asked for, headless or in the window.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/options.h"
#include "desktop/script.h"

namespace eng {
class BandPool;
class Engine;
class PngStripMemory;
}  // namespace eng

namespace desktop {

// Every screenshot of a run: the --screenshot options and the script's screenshot lines, by time (those
// of one time in the order given, the options first).
// `scriptName` names the script in messages.
std::vector<ScreenshotRequest> screenshotsOf(const Options& options, const Script& script,
                                             const std::string& scriptName);

// Takes each screenshot after the first frame whose end, on the run clock, reaches its time.
//
// The frame is drawn and its file opened on the game thread, in that frame (a file that cannot be opened
// is logged then); the PNG is encoded and written on a worker thread of the taker's own, so the game goes
// on meanwhile. At most a few frames wait for the worker: beyond that the game waits for it.
//
// The first screenshot starts a small band pool (engine/render/band_pool.h) that the offscreen renderer
// draws its frames on and the worker deflates their rows on; what is written does not depend on it.
class ScreenshotTaker {
public:
    explicit ScreenshotTaker(std::vector<ScreenshotRequest> requests);
    ~ScreenshotTaker();
    ScreenshotTaker(const ScreenshotTaker&) = delete;
    ScreenshotTaker& operator=(const ScreenshotTaker&) = delete;

    // After a frame, with the run clock at its end.
    void afterFrame(eng::Engine& engine, double now);
    // Waits until every screenshot taken so far is written.
    void finish();
    // Screenshots whose file could not be written (waits for those still being written).
    int failed();
    // Those the run ended before.
    std::vector<ScreenshotRequest> notTaken() const;

private:
    struct Job;
    void work();

    std::vector<ScreenshotRequest> requests_;
    size_t next_ = 0;
    int failed_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Job>> queue_;
    std::vector<std::unique_ptr<Job>> spare_;  // written jobs, their frames kept for the next ones
    size_t busy_ = 0;                          // jobs queued or being written
    bool stopping_ = false;
    std::thread worker_;
    std::shared_ptr<eng::BandPool> bands_;
    std::unique_ptr<eng::PngStripMemory> lastStrips_;  // the worker's
};

}  // namespace desktop
