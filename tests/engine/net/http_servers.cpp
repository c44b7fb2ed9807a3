/*
 * Runs real servers on the loopback address: a plain one on threads of the test process and a TLS
 * one as an openssl child process. The plain server's accepting thread gives each connection a
 * thread of its own, which reads one request, picks the reply by its path and closes. Its waits
 * for the network poll in short turns, so that the shared stop flag is noticed soon and the
 * destructor can join every thread. The TLS server's constructor spawns the child and probes its
 * port until a connection succeeds.
 */
#include "tests/engine/net/http_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

// Handed to the spawned child so that it runs with this process's environment. POSIX leaves the
// declaration to the program.
extern char** environ;

namespace httptest {
namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Binds to port 0, which lets the kernel pick a free port, and reads the choice back in host byte
// order. The caller owns the socket, which refuses connections until it is told to listen.
int boundSocket(int* port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopback(0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// A send may take only part of the data: if 65536 of 70000 bytes go out, the next round sends the
// other 4464. MSG_NOSIGNAL turns a vanished peer into a false result; otherwise SIGPIPE could end
// the test process.
bool sendAll(int fd, const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
        ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

// Each extra header must bring its own line end, because the blank line that closes the head
// follows directly.
std::string response(int status, const std::string& reason, const std::string& body,
                     const std::string& extraHeaders = "") {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders +
           "\r\n" + body;
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool canConnect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(port);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

// Never listens on the port, so a connection to it is refused. The port is not reserved once this
// returns.
int closedPort() {
    int port = 0;
    int fd = boundSocket(&port);
    ::close(fd);
    return port;
}

PlainServer::PlainServer() {
    listenFd_ = boundSocket(&port_);
    if (::listen(listenFd_, 16) != 0) throw std::runtime_error("listen");
    // Started last, when the socket already listens and all members exist. A client may connect as
    // soon as the constructor returns, since the backlog holds it until it is accepted.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

PlainServer::~PlainServer() {
    stop_ = true;
    // With the acceptor gone, nobody polls the listening socket or adds connection threads, so the
    // socket can be closed and the list joined.
    acceptor_.join();
    ::close(listenFd_);
    std::lock_guard lock(mutex_);
    for (auto& t : connections_)
        t.join();
}

std::string PlainServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void PlainServer::acceptLoop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // A blocking accept would never see the stop flag, and the destructor would hang in its
        // join.
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
            // Counted after the close, so a test that sees the number rise knows that the server
            // is done with that connection.
            ++answered_;
        });
    }
}

void PlainServer::serve(int fd) {
    // Read the request head; give up when the server stops or the peer goes.
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (stop_) return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        request.append(buf, static_cast<size_t>(n));
    }
    ++requests_;
    // The path lies between the first two spaces: in "GET /ok HTTP/1.1" it starts at 4, the next
    // space is at 7, and 3 characters are taken.
    size_t start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);

    if (path == "/ok") {
        sendAll(fd, response(200, "OK", "hello"));
    } else if (path == "/missing") {
        sendAll(fd, response(404, "Not Found", "no such page"));
    } else if (path == "/error") {
        sendAll(fd, response(500, "Internal Server Error", "broken"));
    } else if (startsWith(path, "/bytes/")) {
        sendAll(fd, response(200, "OK", std::string(std::stoul(path.substr(7)), 'x')));
    } else if (startsWith(path, "/stream/")) {
        size_t left = std::stoul(path.substr(8));
        // No length is announced, so the client learns where the body ends only from the close.
        if (!sendAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
        const std::string chunk(64 * 1024, 'x');
        while (left > 0 && !stop_) {
            // The last chunk may be shorter: 100000 bytes go out as 65536 and 34464. A client that
            // gives up midway makes the send fail and ends the loop.
            size_t n = std::min(left, chunk.size());
            if (!sendAll(fd, chunk.substr(0, n))) return;
            left -= n;
        }
    } else if (path == "/slow") {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sendAll(fd, response(200, "OK", "late"));
    } else if (startsWith(path, "/late/")) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(path.substr(6)));
        // Sleeps in small steps so that stopping the server cuts the wait short, however long the
        // path asks for.
        while (!stop_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sendAll(fd, response(200, "OK", "late"));
    } else if (path == "/huge-header") {
        sendAll(fd, response(200, "OK", "hello", "X-Filler: " + std::string(1 << 20, 'h') + "\r\n"));
    } else if (path == "/hang") {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[256];
            // Reading on and discarding shows when the client hangs up, so the thread ends then
            // and not only when the server stops.
            if (::recv(fd, buf, sizeof buf, 0) <= 0) return;
        }
    } else if (startsWith(path, "/redirect/")) {
        int n = std::stoi(path.substr(10));
        if (n == 0) {
            sendAll(fd, response(200, "OK", "hello"));
        } else {
            // Counts down, so /redirect/5 gives five redirects before the 200 at /redirect/0.
            sendAll(fd, response(302, "Found", "", "Location: /redirect/" + std::to_string(n - 1) + "\r\n"));
        }
    } else if (path == "/to-file") {
        sendAll(fd, response(302, "Found", "", "Location: file:///etc/hostname\r\n"));
    } else {
        sendAll(fd, response(404, "Not Found", ""));
    }
}

Certificate makeCertificate(const std::string& dir, const std::string& name) {
    Certificate c{dir + "/" + name + ".pem", dir + "/" + name + ".key"};
    // Clients check an address in a URL against subjectAltName, hence the IP entry. The key is
    // left unencrypted so that the server can start without a passphrase. Folder and name enter
    // the shell command as they are and must hold no spaces or shell characters.
    std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=" +
        name + " -addext subjectAltName=IP:127.0.0.1 -keyout " + c.keyFile + " -out " + c.certFile +
        " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl req failed");
    return c;
}

// A server that fails to start does not throw; the caller must ask started() before using it.
TlsServer::TlsServer(const Certificate& cert, const std::string& folder, const std::string& redirectTo) {
    port_ = closedPort();
    std::string accept = "127.0.0.1:" + std::to_string(port_);
    const bool redirects = !folder.empty();
    if (redirects) {
        // -HTTP serves files that hold the whole response, status line and headers included.
        std::ofstream page(folder + "/redirect", std::ios::binary);
        page << "HTTP/1.0 302 Found\r\nLocation: " << redirectTo << "\r\nContent-Length: 0\r\n\r\n";
    }
    std::vector<std::string> args = {"openssl", "s_server",  "-quiet", redirects ? "-HTTP" : "-www",
                                     "-accept", accept,      "-cert",  cert.certFile,
                                     "-key",    cert.keyFile};
    // These pointers reach into the strings of args, which must stay unchanged until the spawn has
    // returned.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // With -HTTP, files are looked up in the current folder. Only the child changes folder, and it
    // does so before opening its certificate and key, so those paths must be absolute.
    if (redirects) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return;
    // Stored before the wait, so the destructor ends the child even if it never becomes ready.
    pid_ = pid;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!canConnect(port_)) {
        if (std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ready_ = true;
}

TlsServer::~TlsServer() {
    // Nothing was spawned. Passing -1 to kill would signal every process this one may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

std::string TlsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace httptest
