// The HTTP client: GET requests carried by the engine's transport (http_transport.h: libcurl on a worker
// thread on the desktop, described here; the browser's fetch in the page), replies handed back on the main
// thread.
//
// Success is a completed transfer whose final status is 2xx after at most 5 redirects (an https request
// follows https redirects only: a downgrade to plain http fails); TLS is verified against the system's
// certificates (or the caBundle setting in their place) and the connect and total times are bounded, name
// resolution included (nothing, the program's exit included, waits for a resolver that does not answer).
// libcurl is opened with the first request sent; an offline run (the offlineReason setting) sends none. A
// failed reply's reason is logged (debug, tag "http") before its handler runs. Replies are delivered in step
// 4 of a frame; a reply whose target node is gone, or whose scene is being replaced, is dropped. Headless, a
// reply is delivered at a fixed time (the request's time plus the reply latency setting), waiting for the
// transfer when that time comes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/counted.h"

namespace eng {

class Engine;
class Node;
class Http;
class HttpTransport;

class HttpReply {
public:
    bool ok() const { return succeed_; }
    long status() const { return code_; }
    const std::string& error() const { return error_; }
    const std::vector<char>& body() const { return body_; }

    bool succeed_ = false;
    long code_ = 0;
    std::string error_;
    std::vector<char> body_;
};

// A GET request in flight: its address, and the handler that takes the reply on the main thread.
struct HttpGet {
    using Handler = std::function<void(Http*, HttpReply*)>;

    HttpGet(std::string url, Node* target, Handler handler);
    // Whether the reply still has somewhere to go: no target, or a live one whose scene is not being
    // replaced.
    bool wanted() const;

    std::string url;
    Handler handler;
    Node* target = nullptr;
    std::weak_ptr<void> targetAlive;
};

class Http {
public:
    Http(Engine& engine, std::unique_ptr<HttpTransport> transport);
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Sends a GET through the transport. The handler runs on the main thread only while `target` lives and
    // its scene is not being replaced (a null target: always).
    void get(std::string url, Node* target, HttpGet::Handler handler);
    // Delivers the replies due now (step 4 of the frame).
    void deliverReplies();
    // Bounded connect and total times, in seconds, of the transfers sent from now on (default 5 and 10).
    void setTimeouts(double connect, double total);
    // Holds every outstanding reply, and those of requests sent later, until the run clock reaches t
    // (tests and the script runner; reset() lifts it).
    void holdUntil(double t);
    // Cancels every transfer, drops the replies and restores the default timeouts (shutdown and reboot).
    void reset();
    // Requests sent whose reply is neither delivered nor dropped yet.
    size_t pending() const;

private:
    struct Impl;
    // Records the reply, logs why it failed, and runs the request's handler.
    void handOver(HttpGet& request, HttpReply& reply, double now);

    Engine& engine_;
    std::unique_ptr<HttpTransport> transport_;
    std::unique_ptr<Impl> impl_;  // the transfers in flight go before their transport
};

}  // namespace eng
