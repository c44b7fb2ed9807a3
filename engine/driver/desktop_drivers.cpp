/*
 * Bundles the desktop's drivers and adds the engine constructor that takes settings alone, so that
 * the constructor taking drivers need not name any desktop class.
 */
#include <utility>

#include "engine/driver/desktop_picture_codec.h"
#include "engine/driver/platform_drivers.h"
#include "engine/engine.h"
#include "engine/net/curl_transport.h"

namespace eng {

PlatformDrivers desktopDrivers() {
    PlatformDrivers drivers;
    drivers.http = std::make_unique<CurlTransport>();
    drivers.pictures = std::make_unique<DesktopPictureCodec>();
    drivers.storeKeeping = std::make_unique<FileStoreKeeping>();
    return drivers;
}

Engine::Engine(Settings settings) : Engine(std::move(settings), desktopDrivers()) {}

}  // namespace eng
