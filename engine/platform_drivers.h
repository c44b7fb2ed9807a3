// What the engine does through the platform it runs on, chosen by the program when the engine is made: the
// HTTP transport, the picture codec, the store's keeping and the sound. The desktop's are the default (the
// headless driver and the tests take them); the page hands the browser's (engine/backend/web/).
#pragma once

#include <memory>

#include "engine/assets/picture_codec.h"
#include "engine/audio/audio.h"
#include "engine/net/http_transport.h"
#include "engine/store/store_keeping.h"

namespace eng {

struct PlatformDrivers {
    std::unique_ptr<HttpTransport> http;
    std::unique_ptr<PictureCodec> pictures;
    std::unique_ptr<StoreKeeping> storeKeeping;
    // The sound from the start; none: silent until the program sets a backend (Audio::setBackend), as the
    // window does when it opens.
    std::unique_ptr<AudioBackend> audio;
};

// The desktop's: libcurl's worker, the engine's own PNG reader with libjpeg and the strip writer, the store's
// file alone, and no sound. Built into the native engine only (desktop_drivers.cpp).
PlatformDrivers desktopDrivers();

}  // namespace eng
