// The run's screenshots: PNGs of the frames at the times asked for, headless or in the window.
#pragma once

#include <string>
#include <vector>

#include "desktop/options.h"
#include "desktop/script.h"

namespace eng {
class Engine;
}

namespace desktop {

// Every screenshot of a run: the --screenshot options and the script's screenshot lines, by time (those
// of one time in the order given, the options first).
// `scriptName` names the script in messages.
std::vector<ScreenshotRequest> screenshotsOf(const Options& options, const Script& script,
                                             const std::string& scriptName);

// Takes each screenshot after the first frame whose end, on the run clock, reaches its time.
class ScreenshotTaker {
public:
    explicit ScreenshotTaker(std::vector<ScreenshotRequest> requests);

    // After a frame, with the run clock at its end.
    void afterFrame(eng::Engine& engine, double now);
    // Screenshots whose file could not be written.
    int failed() const { return failed_; }
    // Those the run ended before.
    std::vector<ScreenshotRequest> notTaken() const;

private:
    std::vector<ScreenshotRequest> requests_;
    size_t next_ = 0;
    int failed_ = 0;
};

}  // namespace desktop
