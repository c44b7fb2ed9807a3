#include "desktop/window.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "desktop/options.h"
#include "engine/audio/audio.h"
#include "engine/base/fixed_step.h"
#include "engine/base/language.h"
#include "engine/base/settings.h"
#include "engine/driver/desktop_picture_codec.h"
#include "engine/driver/headless_driver.h"
#include "engine/engine.h"
#include "engine/render/band_pool.h"
#include "engine/render/quad_renderer.h"
#include "engine/scene/director.h"
#include "engine/store/store.h"
#ifdef PANIPURI_HAVE_SDL
#include <dlfcn.h>

#include "engine/backend/sdl/sdl_module.h"
#include "engine/backend/sdl/sdl_window.h"
#include "engine/base/log.h"
#include "engine/input/input_delivery.h"
#endif

namespace desktop {

namespace {

// The game's eleven languages, in the order of its language popup (the stored choice is 1 to 11).
constexpr const char* kGameLanguages[] = {"ar", "zh", "en", "fr", "de", "hi", "pt", "ja", "ko", "ru", "es"};

#ifdef PANIPURI_HAVE_SDL
// A picture file outside the asset folders, decoded by the engine's codec: empty when it cannot be read
// (the caller says so, if it matters).
eng::DecodedPicture decodeFile(const eng::PictureCodec& codec, const std::string& path) {
    eng::Picture picture;
    picture.name = path;
    picture.path = path;
    picture.found = true;
    eng::DecodedPicture pixels;
    std::string why;
    codec.decode(picture, pixels, &why);
    return pixels;
}
#endif

}  // namespace

std::string exitDialogLanguage(const eng::Engine& engine) {
    const int chosen = engine.store().integer("set_language");
    if (chosen >= 1 && chosen <= 11) return kGameLanguages[chosen - 1];
    const std::string device = eng::deviceLanguageCode(engine.settings());
    for (const char* code : kGameLanguages)
        if (device == code) return device;
    return "en";
}

std::string exitDialogPicture(const std::string& assetsDir, const std::string& language) {
    return (std::filesystem::path(assetsDir) / ("exit_dialog_" + language + ".png")).string();
}

#ifdef PANIPURI_HAVE_SDL

namespace {

[[maybe_unused]] bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

void logFromModule(int priority, const char* tag, const char* text) {
    eng::logAt(priority, tag, "%s", text);
}
const eng::SdlModuleHost kModuleHost{&logFromModule};
// Threads beside the frame's that decode a new scene's pictures.
constexpr int kPictureThreads = 3;

// The SDL module is opened by its name, from the program's library path (its RPATH: the build folder, or
// the installed program's library folder); it is opened for the first window and stays open.
eng::SdlModuleWindow* openSdlModule(std::string& error) {
    const std::string path = "libpanipuri_sdl.so";
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        error = "cannot load the window module: " + std::string(why ? why : path);
        return nullptr;
    }
    auto entry = reinterpret_cast<eng::SdlModuleEntry>(::dlsym(module, "panipuri_sdl_module"));
    eng::SdlModuleWindow* window = entry ? entry(&kModuleHost) : nullptr;
    if (!window) error = "the window module " + path + " does not work";
    return window;
}

// Hands one window input to the game: touches and keys through the input router, a close as the
// director's end.
void deliverWindowInput(eng::Engine& engine, const eng::WindowInput& input) {
    switch (input.kind) {
        case eng::WindowInputKind::Down:
            eng::deliverTouch(engine, eng::TouchPhase::Began, input.pixel);
            break;
        case eng::WindowInputKind::Move:
            eng::deliverTouch(engine, eng::TouchPhase::Moved, input.pixel);
            break;
        case eng::WindowInputKind::Up:
            eng::deliverTouch(engine, eng::TouchPhase::Ended, input.pixel);
            break;
        case eng::WindowInputKind::Cancel:
            eng::deliverTouch(engine, eng::TouchPhase::Cancelled, input.pixel);
            break;
        case eng::WindowInputKind::Key:
            eng::deliverKey(engine, input.key);
            break;
        case eng::WindowInputKind::Quit:
            engine.director().end();
            break;
        case eng::WindowInputKind::Background:
        case eng::WindowInputKind::Foreground:
        case eng::WindowInputKind::QuitConfirmed:
            break;  // the run loop acts on these at the start of a frame
    }
}

}  // namespace

struct Window::Impl {
    std::unique_ptr<eng::SdlModuleWindow> window;  // from the SDL module, once a window is asked for
    eng::Engine* audio = nullptr;                  // the engine the window's audio plays for
    std::function<bool()> dialogRequests;          // the activity's requests for the exit dialog
};

Window::Window() : impl_(std::make_unique<Impl>()) {}
Window::~Window() {
    close();
}

bool Window::open(std::string& error, bool keepAspect) {
#ifdef __linux__
    // Without a display server SDL falls back to drivers that draw nowhere; that is no window for a player.
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("SDL_VIDEODRIVER")) {
        error = "no display: use --headless (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
#endif
    std::string why;
    if (!impl_->window) impl_->window.reset(openSdlModule(why));
    if (!impl_->window) {
        error = "no window: " + why;
        return false;
    }
    impl_->window->setKeepAspect(keepAspect);
    if (impl_->window->open(&why, 1024, 768, "Pani Puri")) {
        // The icon sits beside the asset folder, in the build as installed.
        const std::filesystem::path icon = std::filesystem::path(defaultAssetsDir()).parent_path() / "icon" /
                                           "org.panipuri.panipuri-256.png";
        // No engine runs yet: the icon is the desktop codec's to decode, as the engine's pictures are.
        impl_->window->setIcon(decodeFile(eng::DesktopPictureCodec(), icon.string()));
        return true;
    }
    error = "no display: use --headless (" + why + ")";
    return false;
}

void Window::setExitDialogRequests(std::function<bool()> take) {
    impl_->dialogRequests = std::move(take);
}

void Window::startAudio(eng::Engine& engine) {
    if (!impl_->window) return;
    engine.audio().setBackend(impl_->window->newAudio());
    impl_->audio = &engine;
}

void Window::stopAudio() {
    if (impl_->audio) impl_->audio->audio().setBackend(nullptr);
    impl_->audio = nullptr;
}

void Window::close() {
    if (impl_->window) impl_->window->close();
}

RunEnd Window::run(eng::Driver& driver, const Script& script, double endAt, const RunHooks& hooks) {
    using Clock = std::chrono::steady_clock;
    eng::Engine& engine = driver.engine();
    eng::Director& director = engine.director();
    if (!impl_->window) return RunEnd::WindowClosed;
    eng::SdlModuleWindow& window = *impl_->window;
    window.attach(engine);
    // The frame is drawn on the GPU: the quad renderer hands the window its quads.
    eng::QuadRenderer renderer(engine, window.drawing());
    // A new scene's pictures are decoded side by side, off the frame's thread.
    renderer.setBandPool(std::make_shared<eng::BandPool>(eng::BandPool::threadsForMachine(kPictureThreads)));
    eng::FixedStep clock(director.frameInterval(), 5);
    ScriptPlayer player(script);
    std::vector<eng::WindowInput> pending;
    // The window's input of this frame, after the driver's queue.
    auto windowInput = [&pending, &engine] {
        for (const eng::WindowInput& in : pending)
            deliverWindowInput(engine, in);
        pending.clear();
    };
    auto last = Clock::now();
    bool shown = false;
    // The window leaving the screen and coming back, as the application's own calls at the start of the
    // next frame, where a script's background and foreground act.
    std::vector<eng::WindowInputKind> switches;
    auto isSwitch = [](const eng::WindowInput& in) {
        return in.kind == eng::WindowInputKind::Background || in.kind == eng::WindowInputKind::Foreground;
    };
    // The exit dialog's Yes: the director ends at the next frame.
    bool quitConfirmed = false;
    auto isConfirmation = [](const eng::WindowInput& in) {
        return in.kind == eng::WindowInputKind::QuitConfirmed;
    };
    // The activity asked for the exit dialog during a frame: it shows from the next one on.
    auto openDialogIfAsked = [this, &window, &engine] {
        if (!impl_->dialogRequests || !impl_->dialogRequests()) return;
        const std::string picture =
            exitDialogPicture(engine.settings().assetsDir, exitDialogLanguage(engine));
        if (!window.openDialog(decodeFile(engine.pictureCodec(), picture)))
            eng::logAt(eng::kLogWarn, "window", "no exit dialog: cannot read %s", picture.c_str());
    };
    for (;;) {
        if (driver.ended()) return RunEnd::DirectorEnded;
        window.pollEvents(pending);
        if (window.takeLostPicture()) renderer.redrawNext();
        for (const eng::WindowInput& in : pending)
            if (isSwitch(in)) switches.push_back(in.kind);
        pending.erase(std::remove_if(pending.begin(), pending.end(), isSwitch), pending.end());
        if (std::any_of(pending.begin(), pending.end(), isConfirmation)) quitConfirmed = true;
        pending.erase(std::remove_if(pending.begin(), pending.end(), isConfirmation), pending.end());
        for (const eng::WindowInput& in : pending) {
            if (in.kind != eng::WindowInputKind::Quit) continue;
            if (hooks.onQuit) hooks.onQuit(driver.time());
            director.end();
            return RunEnd::WindowClosed;
        }
        const auto now = Clock::now();
        const int steps = clock.advance(std::chrono::duration<double>(now - last).count());
        last = now;
        for (int i = 0; i < steps; ++i) {
            if (driver.ended()) return RunEnd::DirectorEnded;
            if (driver.time() + kTimeEpsilon >= endAt) return RunEnd::TimeUp;
            if (!player.deliverDue(driver, hooks.onAppSwitch)) return RunEnd::Quit;
            for (eng::WindowInputKind kind : switches) {
                const bool background = kind == eng::WindowInputKind::Background;
                if (background)
                    driver.background();
                else
                    driver.foreground();
                if (hooks.onAppSwitch) {
                    ScriptEvent e;
                    e.t = driver.time();
                    e.kind = background ? ScriptEventKind::Background : ScriptEventKind::Foreground;
                    hooks.onAppSwitch(e);
                }
            }
            switches.clear();
            if (quitConfirmed || (hooks.quitRequested && hooks.quitRequested())) {
                if (hooks.onQuit) hooks.onQuit(driver.time());
                director.end();
                return RunEnd::DirectorEnded;
            }
            driver.stepWith(windowInput);
            openDialogIfAsked();
            if (hooks.afterFrame) hooks.afterFrame();
        }
        if (driver.ended()) return RunEnd::DirectorEnded;
        if (steps > 0 || !shown) {
            // A frame the same as the one on the screen is neither drawn nor shown again.
            if (renderer.renderFrame()) window.show();
            shown = true;
        } else {
            // Nothing due yet: sleep until the next frame rather than spin.
            const double wait = std::max(0.001, clock.untilNext());
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }
}

#else  // no SDL2: no window

struct Window::Impl {};

Window::Window() = default;
Window::~Window() = default;

bool Window::open(std::string& error, bool keepAspect) {
    error = "no display: use --headless (this build has no window: it was built without SDL2)";
    return false;
}

void Window::startAudio(eng::Engine&) {}
void Window::stopAudio() {}
void Window::close() {}
void Window::setExitDialogRequests(std::function<bool()>) {}

RunEnd Window::run(eng::Driver&, const Script&, double, const RunHooks&) {
    return RunEnd::WindowClosed;
}

#endif

}  // namespace desktop
