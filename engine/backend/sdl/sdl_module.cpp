// The SDL module's entry point and its log: built only into libpanipuri_sdl.so.
#include "engine/backend/sdl/sdl_module.h"

#include <cstdarg>
#include <cstdio>

#include "engine/backend/sdl/sdl_audio.h"
#include "engine/backend/sdl/sdl_window.h"
#include "engine/base/log.h"

namespace eng {
namespace {

// Set by the entry point and read by `logAt`; it is borrowed, not owned.
const SdlModuleHost* host = nullptr;

// Forwards each call to the `SdlWindow` it owns, so the program needs only the virtual table and
// none of the module's symbols.
class ModuleWindow : public SdlModuleWindow {
public:
    bool open(std::string* error, int width, int height, const std::string& title) override {
        return window_.open(error, width, height, title);
    }
    bool isOpen() const override { return window_.isOpen(); }
    bool setIcon(const DecodedPicture& picture) override { return window_.setIcon(picture); }
    void setKeepAspect(bool keep) override { window_.setKeepAspect(keep); }
    bool openDialog(const DecodedPicture& picture) override { return window_.openDialog(picture); }
    bool dialogOpen() const override { return window_.dialogOpen(); }
    void attach(Engine& engine) override { window_.attach(engine); }
    bool pollEvents(std::vector<WindowInput>& out) override { return window_.pollEvents(out); }
    // The window is itself the quad backend, so what is drawn here is what `show` presents.
    QuadBackend& drawing() override { return window_; }
    void show() override { window_.show(); }
    bool takeLostPicture() override { return window_.takeLostPicture(); }
    void close() override { window_.close(); }
    std::unique_ptr<AudioBackend> newAudio() override { return std::make_unique<SdlAudioBackend>(); }

private:
    SdlWindow window_;
};

}  // namespace

// Inside the module the backend's log lines go to the host (the engine's log is the program's).
void logAt(int priority, const char* tag, const char* format, ...) {
    // Lines logged before the entry point has run, or with no `log` given, are dropped.
    if (!host || !host->log) return;
    // Text beyond 1023 characters is cut off.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    host->log(priority, tag, line);
}

// C linkage keeps the name plain for a lookup by string, and the visibility attribute exports it.
extern "C" __attribute__((visibility("default"))) SdlModuleWindow* panipuri_sdl_module(
    const SdlModuleHost* h) {
    // Stored before the window is made, so its log lines already reach the host.
    host = h;
    // The caller owns the object.
    return new ModuleWindow;
}

}  // namespace eng
