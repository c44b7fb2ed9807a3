/*
 * Builds the desktop's HTTP transport, picture codec and store keeping, and hands them over in one
 * bundle that owns them.
 */
#include "engine/assets/desktop_picture_codec.h"
#include "engine/net/curl_transport.h"
#include "engine/platform_drivers.h"

namespace eng {

PlatformDrivers desktopDrivers() {
    PlatformDrivers drivers;
    drivers.http = std::make_unique<CurlTransport>();
    drivers.pictures = std::make_unique<DesktopPictureCodec>();
    drivers.storeKeeping = std::make_unique<FileStoreKeeping>();
    return drivers;
}

}  // namespace eng
