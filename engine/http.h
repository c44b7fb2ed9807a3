// The HTTP client: GET requests on one libcurl worker thread, replies handed back on the main thread.
//
// Success is a completed transfer whose final status is 2xx after at most 5 redirects; TLS is verified and
// the connect and total times are bounded. Replies are delivered in step 4 of a frame; a reply whose target
// node is gone, or whose scene is being replaced, is dropped. Headless, a reply is delivered at a fixed time
// (the request's time plus the reply latency setting), waiting for the transfer when that time comes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ref.h"

namespace eng {

class Node;
class HttpClient;

class HttpResponse {
public:
    bool isSucceed() const { return succeed_; }
    long getResponseCode() const { return code_; }
    const std::string& getErrorBuffer() const { return error_; }
    const std::vector<char>& getResponseData() const { return body_; }

    bool succeed_ = false;
    long code_ = 0;
    std::string error_;
    std::vector<char> body_;
};

class HttpRequest {
public:
    enum class Type { GET };
    using Callback = std::function<void(HttpClient*, HttpResponse*)>;

    void setRequestType(Type t) { type_ = t; }
    void setUrl(std::string url) { url_ = std::move(url); }
    const std::string& getUrl() const { return url_; }
    // The handler runs on the main thread only while `target` lives and its scene is not being replaced.
    void setResponseCallback(Node* target, Callback cb);

    Type type_ = Type::GET;
    std::string url_;
    Callback callback_;
    Node* target_ = nullptr;
    std::weak_ptr<void> targetAlive_;
};

class HttpClient {
public:
    static HttpClient* getInstance();
    // Takes the request and sends it on the worker.
    void send(std::unique_ptr<HttpRequest> request);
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
    HttpClient();
    ~HttpClient();
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
