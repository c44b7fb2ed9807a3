// The browser's HTTP transport: each GET goes to the page's fetch at once, and the browser hands its result
// back between frames (the page has one thread: nothing waits for it).
//
// A 2xx status is success. The browser follows redirects and checks TLS itself; the total time is bounded by
// aborting the fetch (the connect time has no separate bound in the browser), and a body larger than 1 MiB
// is refused.
#pragma once

#include "engine/net/http_transport.h"

namespace eng {

class WebFetchTransport final : public HttpTransport {
public:
    std::shared_ptr<HttpTransfer> send(const HttpSend& request) override;
    // Fetches still running answer a ticket whose transfer nobody waits for.
    void shutDown() override {}
};

}  // namespace eng
