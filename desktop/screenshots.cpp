#include "desktop/screenshots.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/engine.h"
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
    // Stable, so requests of one time keep the options before the script's lines.
    std::stable_sort(all.begin(), all.end(),
                     [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.t < b.t; });
    return all;
}

namespace {
// The band pool's threads, at most (fewer on a smaller machine): with the writer's three, eight threads
// draw and deflate the strips.
constexpr int kMostBandThreads = 5;
// The pictures of screens gone kept decoded, in bytes of pixels: the autoplay comes back to its screens
// (the Level screen five times), whose pictures would be decoded again each time; 5.5 MB keeps every one
// of them.
constexpr size_t kKeptPictureBytes = 8u << 20;
}  // namespace

ScreenshotTaker::ScreenshotTaker(std::vector<ScreenshotRequest> requests) : requests_(std::move(requests)) {
    std::stable_sort(requests_.begin(), requests_.end(),
                     [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.t < b.t; });
}

ScreenshotTaker::~ScreenshotTaker() = default;

void ScreenshotTaker::afterFrame(eng::Engine& engine, double now) {
    for (; next_ < requests_.size() && requests_[next_].t <= now + kTimeEpsilon; ++next_) {
        if (!writer_) {
            writer_ = std::make_unique<eng::ScreenshotWriter>();
            bands_ = std::make_shared<eng::BandPool>(eng::BandPool::threadsForMachine(kMostBandThreads));
            engine.offscreen().setBandPool(bands_);
            engine.offscreen().keepLetGoPictures(kKeptPictureBytes);
        }
        if (!writer_->write(engine, requests_[next_].file)) ++failed_;
    }
}

int ScreenshotTaker::failed() {
    // Adds the failures the writer reports at its finish to those seen in afterFrame.
    return failed_ + (writer_ ? writer_->finish() : 0);
}

std::vector<ScreenshotRequest> ScreenshotTaker::notTaken() const {
    return {requests_.begin() + static_cast<std::ptrdiff_t>(next_), requests_.end()};
}

}  // namespace desktop
