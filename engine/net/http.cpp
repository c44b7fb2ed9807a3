#include "engine/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "engine/engine.h"
#include "engine/platform/event_record.h"
#include "engine/platform/log.h"
#include "engine/platform/settings.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"

namespace eng {
namespace {

constexpr double kDefaultConnectTimeout = 5;
constexpr double kDefaultTotalTimeout = 10;
constexpr size_t kMaxBodyBytes = 1 << 20;
constexpr long kMaxRedirects = 5;
constexpr double kTimeEpsilon = 1e-9;

long toMilliseconds(double seconds) {
    return std::max(1L, std::lround(seconds * 1000));
}

// One transfer. The main thread creates it and waits for it; the worker runs it and fills in the reply.
struct Transfer {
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

    // Guarded by the client's mutex.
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
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &reached);
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &next);
    return (reached && startsWithNoCase(reached, "http:")) || (next && startsWithNoCase(next, "http:"));
}

// Whether a reply may still reach its handler: the target lives and its scene is not being replaced.
}  // namespace

struct Http::Impl {
    struct Outstanding {
        std::unique_ptr<HttpGet> request;
        std::shared_ptr<Transfer> transfer;
        double due = 0;
    };

    // Shared with the worker, under `mutex`.
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<std::shared_ptr<Transfer>> incoming;
    bool stopping = false;
    bool shutDown = false;

    std::thread worker;
    CURLM* multi = nullptr;

    // Main thread only.
    std::vector<Outstanding> outstanding;
    double holdUntil = -std::numeric_limits<double>::infinity();
    double connectTimeout = kDefaultConnectTimeout;
    double totalTimeout = kDefaultTotalTimeout;

    Impl() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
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
            curl_multi_wakeup(multi);
            worker.join();
        }
        curl_multi_cleanup(multi);
        multi = nullptr;
        curl_global_cleanup();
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
        CURL* e = curl_easy_init();
        if (!e) return false;
        t.easy = e;
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // This machine's own addresses never go through a proxy from the environment.
        curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        curl_easy_setopt(e, CURLOPT_USERAGENT, "panipuri/0.1");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, t.https ? "https" : "http,https");
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // The bundle replaces the system's certificates: only what it holds is trusted.
        if (!t.caBundle.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, t.caBundle.c_str());
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, t.connectMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, t.totalMs);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        return curl_multi_add_handle(multi, e) == CURLM_OK;
    }

    void release(Transfer& t) {
        if (!t.easy) return;
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }

    void complete(Transfer& t, CURLcode result) {
        HttpReply r;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.code_);
        if (result == CURLE_OK && r.code_ >= 200 && r.code_ < 300) {
            r.succeed_ = true;
            r.body_ = std::move(t.body);
        } else if (result == CURLE_OK) {
            r.error_ = "HTTP status " + std::to_string(r.code_);
            r.body_ = std::move(t.body);
        } else if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            r.error_ = "reply body larger than " + std::to_string(kMaxBodyBytes) + " bytes";
        } else if (result == CURLE_UNSUPPORTED_PROTOCOL && t.https && redirectsToPlainHttp(t.easy)) {
            r.error_ = "refused the redirect from https to plain http";
        } else if (result == CURLE_COULDNT_CONNECT) {
            r.error_ = std::string("connection refused or unreachable: ") +
                       (t.errorText[0] ? t.errorText : curl_easy_strerror(result));
        } else {
            r.error_ = t.errorText[0] ? t.errorText : curl_easy_strerror(result);
        }
        release(t);
        finish(t, std::move(r));
    }

    // The worker: runs every transfer at once on one multi handle until the client shuts down.
    void run() {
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
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
                CURLcode result = msg->data.result;
                auto it = std::find_if(active.begin(), active.end(), [&](auto& a) { return a.get() == t; });
                if (it == active.end()) continue;
                std::shared_ptr<Transfer> keep = *it;
                active.erase(it);
                complete(*keep, result);
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }

    void cancel(Transfer& t) {
        {
            std::lock_guard lock(mutex);
            if (t.done) return;
            t.cancelled = true;
        }
        curl_multi_wakeup(multi);
    }

    bool isDone(Transfer& t) {
        std::lock_guard lock(mutex);
        return t.done;
    }

    // Every transfer handed to the worker ends: completed, failed by its own timeouts, or cancelled.
    void waitFor(Transfer& t) {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return t.done; });
    }
};

Http::Http(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {}

Http::~Http() {
    reset();
    impl_->shutdown();
}

void Http::get(std::string url, Node* target, HttpGet::Handler handler) {
    auto request = std::make_unique<HttpGet>(std::move(url), target, std::move(handler));
    Impl& im = *impl_;
    auto t = std::make_shared<Transfer>();
    t->url = request->url;
    t->https = startsWithNoCase(t->url, "https:");
    t->caBundle = engine_.settings().caBundle;
    t->connectMs = toMilliseconds(im.connectTimeout);
    t->totalMs = toMilliseconds(im.totalTimeout);
    {
        std::lock_guard lock(im.mutex);
        if (im.shutDown) {
            t->done = true;
            t->response.error_ = "the HTTP client has shut down";
        } else {
            im.incoming.push_back(t);
            if (!im.worker.joinable()) im.worker = std::thread([&im] { im.run(); });
            curl_multi_wakeup(im.multi);
        }
    }
    im.outstanding.push_back(
        {std::move(request), std::move(t), engine_.director().runTime() + engine_.settings().httpLatency});
}

void Http::deliverReplies() {
    Impl& im = *impl_;
    const double now = engine_.director().runTime();
    const bool fixedClock = engine_.settings().fixedClock;
    std::vector<Impl::Outstanding> ready;
    for (auto it = im.outstanding.begin(); it != im.outstanding.end();) {
        if (now + kTimeEpsilon < std::max(it->due, im.holdUntil)) {
            ++it;
            continue;
        }
        if (!it->request->wanted()) {
            im.cancel(*it->transfer);
            it = im.outstanding.erase(it);
            continue;
        }
        // Runs on the fixed clock wait for a due transfer so that they replay the same whatever the network
        // does.
        if (fixedClock) {
            im.waitFor(*it->transfer);
        } else if (!im.isDone(*it->transfer)) {
            ++it;
            continue;
        }
        ready.push_back(std::move(*it));
        it = im.outstanding.erase(it);
    }
    for (Impl::Outstanding& r : ready) {
        // An earlier handler of this frame may have removed the target.
        if (!r.request->wanted()) continue;
        HttpReply response;
        {
            std::lock_guard lock(im.mutex);
            response = std::move(r.transfer->response);
        }
        handOver(*r.request, response, now);
    }
}

void Http::setTimeouts(double connect, double total) {
    if (std::isfinite(connect) && connect > 0) impl_->connectTimeout = connect;
    if (std::isfinite(total) && total > 0) impl_->totalTimeout = total;
}

void Http::holdUntil(double t) {
    impl_->holdUntil = t;
}

void Http::reset() {
    Impl& im = *impl_;
    for (auto& o : im.outstanding)
        im.cancel(*o.transfer);
    for (auto& o : im.outstanding)
        im.waitFor(*o.transfer);
    im.outstanding.clear();
    im.holdUntil = -std::numeric_limits<double>::infinity();
    im.connectTimeout = kDefaultConnectTimeout;
    im.totalTimeout = kDefaultTotalTimeout;
}

size_t Http::pending() const {
    return impl_->outstanding.size();
}

}  // namespace eng
