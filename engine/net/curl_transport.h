// The desktop's HTTP transport: every transfer at once on one libcurl worker thread.
//
// Success is a completed transfer whose final status is 2xx after at most 5 redirects (an https request
// follows https redirects only: a downgrade to plain http fails); TLS is verified against the system's
// certificates (or the request's bundle in their place) and the connect and total times are bounded, name
// resolution included (nothing, the program's exit included, waits for a resolver that does not answer).
// libcurl is opened by the worker, which starts with the first request sent. A reply body past 1 MiB, or
// headers past libcurl's own bound, fail the transfer.
#pragma once

#include <memory>

#include "engine/net/http_transport.h"

namespace eng {

class CurlTransport final : public HttpTransport {
public:
    CurlTransport();
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    std::shared_ptr<HttpTransfer> send(const HttpSend& request) override;
    void shutDown() override;

    struct Worker;

private:
    std::unique_ptr<Worker> worker_;
};

}  // namespace eng
