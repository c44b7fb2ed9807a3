// Servers on 127.0.0.1 for the HTTP client's tests: a small plain HTTP server with a fixed set of pages,
// and a TLS server (openssl s_server) with a certificate made for the run.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httptest {

// Pages:
//   /ok              200 "hello"
//   /missing         404
//   /error           500
//   /bytes/N         200 with a body of N bytes and its length announced
//   /stream/N        200 with a body of N bytes, no length, ended by closing the connection
//   /slow            200 "late", after 300 ms
//   /late/MS         200 "late", after MS milliseconds
//   /huge-header     200 with one header line of 1 MB
//   /hang            accepts the request and never answers
//   /redirect/N      302 to /redirect/N-1; /redirect/0 is 200 "hello"
//   /to-file         302 to a file: address
class PlainServer {
public:
    PlainServer();
    ~PlainServer();
    PlainServer(const PlainServer&) = delete;
    PlainServer& operator=(const PlainServer&) = delete;

    std::string url(const std::string& path) const;
    // Requests read so far, and those answered (the reply sent and the connection closed).
    int requests() const { return requests_; }
    int answered() const { return answered_; }

private:
    void acceptLoop();
    void serve(int fd);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> answered_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
};

// A self-signed certificate for 127.0.0.1 with its key, in a temporary folder.
struct Certificate {
    std::string certFile;
    std::string keyFile;
};

// Makes a certificate with the openssl command line; `name` tells apart several of one run.
Certificate makeCertificate(const std::string& dir, const std::string& name);

// `openssl s_server -www` on a free port: answers every GET with a 200 status page. Given a folder and an
// address, it is `openssl s_server -HTTP` in that folder instead, and answers /redirect with a 302 there.
class TlsServer {
public:
    explicit TlsServer(const Certificate& cert, const std::string& folder = {},
                       const std::string& redirectTo = {});
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    bool started() const { return ready_; }
    std::string url(const std::string& path) const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    bool ready_ = false;
};

// A port on 127.0.0.1 that nothing listens on.
int closedPort();

// A host name whose look-up never answers: the resolver of this test program (silent_resolver.cpp)
// waits a minute on it, then says the name server is unreachable.
inline constexpr const char* kSilentHost = "never-answers.test";

}  // namespace httptest
