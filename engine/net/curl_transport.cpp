#include "engine/net/curl_transport.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <type_traits>

namespace eng {
namespace {

constexpr size_t kMaxBodyBytes = 1 << 20;
// libcurl's own bound on a reply's headers; past it libcurl reports only that it ran out of memory.
constexpr size_t kMaxHeaderBytes = CURL_MAX_HTTP_HEADER;
constexpr long kMaxRedirects = 5;

// libcurl, opened by the HTTP worker, which starts with the first request sent, and kept open for the rest
// of the process: a run that sends nothing never maps it or its TLS stack, and a run that sends does not
// wait for their global set-up on the main thread. The few functions the client calls are looked up then,
// once.
struct Curl {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAdd = nullptr;
    decltype(&curl_multi_remove_handle) multiRemove = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_wakeup) multiWakeup = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    std::string missing;  // why there is no libcurl; empty when it is there
};

const Curl& loadCurl() {
    static const Curl loaded = [] {
        Curl c;
        constexpr const char* kLibrary = "libcurl.so.4";
        void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = ::dlerror();
            c.missing = std::string("no libcurl: ") + (why ? why : kLibrary);
            return c;
        }
        bool complete = true;
        auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            if (!function) complete = false;
        };
        find(c.globalInit, "curl_global_init");
        find(c.multiInit, "curl_multi_init");
        find(c.multiCleanup, "curl_multi_cleanup");
        find(c.multiAdd, "curl_multi_add_handle");
        find(c.multiRemove, "curl_multi_remove_handle");
        find(c.multiPerform, "curl_multi_perform");
        find(c.multiInfoRead, "curl_multi_info_read");
        find(c.multiPoll, "curl_multi_poll");
        find(c.multiWakeup, "curl_multi_wakeup");
        find(c.easyInit, "curl_easy_init");
        find(c.easyCleanup, "curl_easy_cleanup");
        find(c.easySetopt, "curl_easy_setopt");
        find(c.easyGetinfo, "curl_easy_getinfo");
        find(c.easyStrerror, "curl_easy_strerror");
        ::dlerror();  // a failed look-up leaves nothing for a later dlerror()
        if (!complete) {
            c.missing = std::string("no libcurl: ") + kLibrary + " lacks a function the client calls";
        } else if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            c.missing = "no libcurl: its global set-up failed";
        }
        return c;
    }();
    return loaded;
}

long toMilliseconds(double seconds) {
    return std::max(1L, std::lround(seconds * 1000));
}

// One transfer. The main thread creates it and waits for it; the worker runs it and fills in the reply.
struct Transfer final : HttpTransfer {
    explicit Transfer(CurlTransport::Worker& w) : worker(w) {}
    bool finished() override;
    void wait() override;
    void cancel() override;
    HttpReply takeReply() override;

    CurlTransport::Worker& worker;
    std::string url;
    bool https = false;  // an https request never follows a redirect to plain http
    std::string caBundle;
    long connectMs = 0;
    long totalMs = 0;

    // Worker only.
    CURL* easy = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    std::vector<char> body;
    bool tooLarge = false;
    size_t headerBytes = 0;
    bool headersTooLarge = false;

    // Guarded by the worker's mutex.
    bool cancelled = false;
    bool done = false;
    HttpReply response;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->body.size() + n > kMaxBodyBytes) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    t->body.insert(t->body.end(), data, data + n);
    return n;
}

size_t countHeader(char* data, size_t size, size_t count, void* user) {
    (void)data;
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->headerBytes += n;
    if (t->headerBytes > kMaxHeaderBytes) {
        t->headersTooLarge = true;
        return 0;  // aborts the transfer
    }
    return n;
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Where a refused redirect went: libcurl has moved on to it (the effective address), or names it.
bool redirectsToPlainHttp(CURL* easy) {
    char* reached = nullptr;
    char* next = nullptr;
    loadCurl().easyGetinfo(easy, CURLINFO_EFFECTIVE_URL, &reached);
    loadCurl().easyGetinfo(easy, CURLINFO_REDIRECT_URL, &next);
    return (reached && startsWithNoCase(reached, "http:")) || (next && startsWithNoCase(next, "http:"));
}

}  // namespace

struct CurlTransport::Worker {
    // Shared with the worker, under `mutex`.
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<std::shared_ptr<Transfer>> incoming;
    bool stopping = false;
    bool shutDown = false;
    std::string unavailable;  // set by the worker when there is no libcurl: every transfer fails with it
    CURLM* multi = nullptr;   // made by the worker; set once, before its first transfer

    std::thread worker;  // started by the first request sent

    // Wakes the worker from its wait for the network; `mutex` is held. Before the worker has its multi
    // handle it has not waited yet, and reads what changed before it does.
    void wakeLocked() {
        if (multi) loadCurl().multiWakeup(multi);
    }

    // Ends the worker for good (the engine goes): every transfer is cancelled and the thread joined.
    void shutdown() {
        {
            std::lock_guard lock(mutex);
            if (shutDown) return;
            stopping = true;
            shutDown = true;
        }
        if (worker.joinable()) {
            {
                std::lock_guard lock(mutex);
                wakeLocked();
            }
            worker.join();
        }
        if (multi) loadCurl().multiCleanup(multi);
        multi = nullptr;
    }

    void finish(Transfer& t, HttpReply response) {
        std::lock_guard lock(mutex);
        t.response = std::move(response);
        t.done = true;
        finished.notify_all();
    }

    static HttpReply failure(std::string error) {
        HttpReply r;
        r.error_ = std::move(error);
        return r;
    }

    // Sets up the handle of a transfer; false when libcurl refuses it.
    bool start(Transfer& t) {
        const Curl& c = loadCurl();
        CURL* e = c.easyInit();
        if (!e) return false;
        t.easy = e;
        c.easySetopt(e, CURLOPT_PRIVATE, &t);
        c.easySetopt(e, CURLOPT_URL, t.url.c_str());
        c.easySetopt(e, CURLOPT_HTTPGET, 1L);
        c.easySetopt(e, CURLOPT_NOSIGNAL, 1L);
        // This machine's own addresses never go through a proxy from the environment.
        c.easySetopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        c.easySetopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        c.easySetopt(e, CURLOPT_USERAGENT, "panipuri/0.1");
        c.easySetopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        c.easySetopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
        c.easySetopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        c.easySetopt(e, CURLOPT_REDIR_PROTOCOLS_STR, t.https ? "https" : "http,https");
        c.easySetopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        c.easySetopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // The bundle replaces the system's certificates: only what it holds is trusted.
        if (!t.caBundle.empty()) c.easySetopt(e, CURLOPT_CAINFO, t.caBundle.c_str());
        c.easySetopt(e, CURLOPT_CONNECTTIMEOUT_MS, t.connectMs);
        c.easySetopt(e, CURLOPT_TIMEOUT_MS, t.totalMs);
        c.easySetopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
        c.easySetopt(e, CURLOPT_WRITEFUNCTION, writeBody);
        c.easySetopt(e, CURLOPT_WRITEDATA, &t);
        c.easySetopt(e, CURLOPT_HEADERFUNCTION, countHeader);
        c.easySetopt(e, CURLOPT_HEADERDATA, &t);
        // A name that takes longer to resolve than the connect time fails then, and neither the failure, a
        // cancel nor the program's exit waits for the resolver's thread: it is left to end by itself.
#if LIBCURL_VERSION_NUM >= 0x075700
        c.easySetopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
        return c.multiAdd(multi, e) == CURLM_OK;
    }

    void release(Transfer& t) {
        if (!t.easy) return;
        loadCurl().multiRemove(multi, t.easy);
        loadCurl().easyCleanup(t.easy);
        t.easy = nullptr;
    }

    void complete(Transfer& t, CURLcode result) {
        HttpReply r;
        loadCurl().easyGetinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.code_);
        if (result == CURLE_OK && r.code_ >= 200 && r.code_ < 300) {
            r.succeed_ = true;
            r.body_ = std::move(t.body);
        } else if (result == CURLE_OK) {
            r.error_ = "HTTP status " + std::to_string(r.code_);
            r.body_ = std::move(t.body);
        } else if (t.headersTooLarge || (result == CURLE_OUT_OF_MEMORY && t.body.empty())) {
            // libcurl gives up on a header line past its bound as out of memory.
            r.error_ = "reply headers larger than " + std::to_string(kMaxHeaderBytes) + " bytes";
        } else if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            r.error_ = "reply body larger than " + std::to_string(kMaxBodyBytes) + " bytes";
        } else if (result == CURLE_UNSUPPORTED_PROTOCOL && t.https && redirectsToPlainHttp(t.easy)) {
            r.error_ = "refused the redirect from https to plain http";
        } else if (result == CURLE_COULDNT_CONNECT) {
            r.error_ = std::string("connection refused or unreachable: ") +
                       (t.errorText[0] ? t.errorText : loadCurl().easyStrerror(result));
        } else {
            r.error_ = t.errorText[0] ? t.errorText : loadCurl().easyStrerror(result);
        }
        release(t);
        finish(t, std::move(r));
    }

    // The worker: runs every transfer at once on one multi handle until the client shuts down.
    void run() {
        const Curl& c = loadCurl();
        CURLM* made = c.missing.empty() ? c.multiInit() : nullptr;
        if (!made) {
            // No transfer can run: those sent fail now, and those sent later at once (send).
            std::vector<std::shared_ptr<Transfer>> sent;
            {
                std::lock_guard lock(mutex);
                unavailable = c.missing.empty() ? "no libcurl: it made no multi handle" : c.missing;
                sent.swap(incoming);
            }
            for (auto& t : sent)
                finish(*t, failure(unavailable));
            return;
        }
        {
            std::lock_guard lock(mutex);
            multi = made;
        }
        std::vector<std::shared_ptr<Transfer>> active;
        for (;;) {
            std::vector<std::shared_ptr<Transfer>> fresh;
            std::vector<std::shared_ptr<Transfer>> dropped;
            bool stop;
            {
                std::lock_guard lock(mutex);
                stop = stopping;
                fresh.swap(incoming);
                auto cancelled = [&](const std::shared_ptr<Transfer>& t) {
                    if (!t->cancelled && !stop) return false;
                    dropped.push_back(t);
                    return true;
                };
                std::erase_if(active, cancelled);
                std::erase_if(fresh, cancelled);
            }
            for (auto& t : dropped) {
                release(*t);
                finish(*t, failure("cancelled"));
            }
            if (stop) return;
            for (auto& t : fresh) {
                if (start(*t)) {
                    active.push_back(t);
                } else {
                    release(*t);
                    finish(*t, failure("the transfer could not be started"));
                }
            }

            int running = 0;
            c.multiPerform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = c.multiInfoRead(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                c.easyGetinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
                CURLcode result = msg->data.result;
                auto it = std::find_if(active.begin(), active.end(), [&](auto& a) { return a.get() == t; });
                if (it == active.end()) continue;
                std::shared_ptr<Transfer> keep = *it;
                active.erase(it);
                complete(*keep, result);
            }
            c.multiPoll(multi, nullptr, 0, 1000, nullptr);
        }
    }
};

bool Transfer::finished() {
    std::lock_guard lock(worker.mutex);
    return done;
}

void Transfer::wait() {
    std::unique_lock lock(worker.mutex);
    worker.finished.wait(lock, [this] { return done; });
}

void Transfer::cancel() {
    std::lock_guard lock(worker.mutex);
    if (done) return;
    cancelled = true;
    worker.wakeLocked();
}

HttpReply Transfer::takeReply() {
    std::lock_guard lock(worker.mutex);
    return std::move(response);
}

CurlTransport::CurlTransport() : worker_(std::make_unique<Worker>()) {}

CurlTransport::~CurlTransport() {
    shutDown();
}

std::shared_ptr<HttpTransfer> CurlTransport::send(const HttpSend& request) {
    Worker& w = *worker_;
    auto t = std::make_shared<Transfer>(w);
    t->url = request.url;
    t->https = startsWithNoCase(t->url, "https:");
    t->caBundle = request.caBundle;
    t->connectMs = toMilliseconds(request.connectTimeout);
    t->totalMs = toMilliseconds(request.totalTimeout);
    std::lock_guard lock(w.mutex);
    if (w.shutDown) {
        t->done = true;
        t->response.error_ = "the HTTP client has shut down";
    } else if (!w.unavailable.empty()) {
        t->done = true;
        t->response.error_ = w.unavailable;
    } else {
        w.incoming.push_back(t);
        w.wakeLocked();
        // The first request sent starts the worker, which opens libcurl.
        if (!w.worker.joinable()) w.worker = std::thread([&w] { w.run(); });
    }
    return t;
}

void CurlTransport::shutDown() {
    worker_->shutdown();
}

}  // namespace eng
