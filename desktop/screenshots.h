// The run's screenshots: PNGs of the frames at the times asked for, headless or in the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/options.h"
#include "desktop/script.h"

namespace eng {
class BandPool;
class Engine;
class ScreenshotWriter;
}  // namespace eng

namespace desktop {

// Every screenshot of a run: the --screenshot options and the script's screenshot lines, by time (those
// of one time in the order given, the options first).
// `scriptName` names the script in messages.
std::vector<ScreenshotRequest> screenshotsOf(const Options& options, const Script& script,
                                             const std::string& scriptName);

// Takes each screenshot after the first frame whose end, on the run clock, reaches its time.
//
// The frame is walked and its file opened on the game thread, in that frame (a file that cannot be opened
// is logged then), and drawn strip by strip straight into the PNG's strips by the writer's own threads
// (engine/render/screenshot.h) while the game goes on: no framebuffer is held, and the strips that draw
// what they drew in the last screenshot keep their bytes.
//
// The first screenshot starts a small band pool (engine/render/band_pool.h) that the offscreen renderer
// decodes its pictures on and the writer draws and deflates the strips on; what is written does not
// depend on it.
class ScreenshotTaker {
public:
    explicit ScreenshotTaker(std::vector<ScreenshotRequest> requests);
    ~ScreenshotTaker();
    ScreenshotTaker(const ScreenshotTaker&) = delete;
    ScreenshotTaker& operator=(const ScreenshotTaker&) = delete;

    // After a frame, with the run clock at its end.
    void afterFrame(eng::Engine& engine, double now);
    // Screenshots whose file could not be written (waits for those still being written).
    int failed();
    // Those the run ended before.
    std::vector<ScreenshotRequest> notTaken() const;

private:
    std::vector<ScreenshotRequest> requests_;
    size_t next_ = 0;
    int failed_ = 0;
    std::shared_ptr<eng::BandPool> bands_;
    std::unique_ptr<eng::ScreenshotWriter> writer_;
};

}  // namespace desktop
