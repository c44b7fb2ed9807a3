// The SDL module: the window and the audio device, built as a shared library of its own
// (libpanipuri_sdl.so) and opened at run time only when a window is asked for, so a headless run loads no
// window, audio or display library.
//
// - The program opens it with `openSdlModule` (desktop/window.cpp) and uses it only through the virtual
//   calls below; the module calls nothing of the engine's (what it logs goes through the host's `log`).
// - The module exports one symbol, the C entry point `panipuri_sdl_module`.
// This header names no SDL type.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/picture_codec.h"
#include "engine/audio/audio.h"
#include "engine/render/quad_backend.h"
#include "engine/scene/geometry.h"

namespace eng {

class Engine;
struct WindowInput;

// What the program lends the module.
struct SdlModuleHost {
    // A finished log line of the given priority (log.h) and tag.
    void (*log)(int priority, const char* tag, const char* text) = nullptr;
};

// One window and what plays sound: what the module makes for the program.
class SdlModuleWindow {
public:
    virtual ~SdlModuleWindow() = default;
    // As SdlWindow (sdl_window.h).
    virtual bool open(std::string* error, int width, int height, const std::string& title) = 0;
    virtual bool isOpen() const = 0;
    // The window's icon, from its pixels (decoded by the program's picture codec); false when it is empty.
    virtual bool setIcon(const DecodedPicture& picture) = 0;
    // As SdlWindow: the picture's shape kept (--keep-aspect), and the exit dialog drawn over the game.
    virtual void setKeepAspect(bool keep) = 0;
    virtual bool openDialog(const DecodedPicture& picture) = 0;
    virtual bool dialogOpen() const = 0;
    virtual void attach(Engine& engine) = 0;
    virtual bool pollEvents(std::vector<WindowInput>& out) = 0;
    // What the quad renderer draws the frame with, then `show` shows it.
    virtual QuadBackend& drawing() = 0;
    virtual void show() = 0;
    // As SdlWindow::takeLostPicture: the next frame must be drawn again.
    virtual bool takeLostPicture() = 0;
    virtual void close() = 0;
    // The audio device's backend (SdlAudioBackend).
    virtual std::unique_ptr<AudioBackend> newAudio() = 0;
};

extern "C" {
// The entry point: a window object (closed), or null when the module cannot work. `host` outlives it.
using SdlModuleEntry = SdlModuleWindow* (*)(const SdlModuleHost* host);
SdlModuleWindow* panipuri_sdl_module(const SdlModuleHost* host);
}

}  // namespace eng
