// The HTTP transport: what carries a GET the client sends and hands its reply back. The engine has one,
// chosen when it is made (engine/platform_drivers.h): libcurl on a worker thread on the desktop
// (curl_transport.h), the browser's fetch in the page (engine/backend/web/). The client (http.h) keeps the
// rest: when a reply is due, who still wants it, and how it is handed over.
#pragma once

#include <memory>
#include <string>

#include "engine/net/http.h"

namespace eng {

// One GET as the client hands it over.
struct HttpSend {
    std::string url;
    std::string caBundle;       // certificates trusted in place of the system's; empty: the system's
    double connectTimeout = 5;  // seconds
    double totalTimeout = 10;
};

// A transfer the transport carries: it ends exactly once, completed, failed or cancelled.
class HttpTransfer {
public:
    virtual ~HttpTransfer() = default;
    virtual bool finished() = 0;
    // Waits until it has ended where the transport can wait for it (a worker thread does the transfer);
    // returns at once where it cannot (the page's one thread: the browser answers between frames).
    virtual void wait() = 0;
    // Asks it to end now, failed (it may have ended already).
    virtual void cancel() = 0;
    // The reply, once it has ended (taken once).
    virtual HttpReply takeReply() = 0;
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Starts a GET; never null. A transport that cannot send answers a transfer that has failed already,
    // saying why.
    virtual std::shared_ptr<HttpTransfer> send(const HttpSend& request) = 0;
    // Ends every transfer, and whatever runs them, for good (the engine goes).
    virtual void shutDown() = 0;
};

// A transfer that has ended before it was sent, failed with `error`.
std::shared_ptr<HttpTransfer> failedTransfer(std::string error);

}  // namespace eng
