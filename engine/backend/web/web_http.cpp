// The HTTP client of the web build: the interface of engine/net/http.h on the browser's fetch.
//
// The page has one thread: a request goes to fetch at once, and the browser hands its result back between
// frames; the reply waits until step 4 of a frame whose time has reached its due time, as on the desktop.
// A 2xx status is success. The browser follows redirects and checks TLS itself; the total time is bounded by
// aborting the fetch (the connect time has no separate bound in the browser), and a body larger than 1 MiB
// is refused. A reply whose target node is gone, or whose scene is being replaced, is dropped.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/event_record.h"
#include "engine/base/settings.h"
#include "engine/engine.h"
#include "engine/net/http.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"

namespace eng {
namespace {

constexpr double kDefaultConnectTimeout = 5;
constexpr double kDefaultTotalTimeout = 10;
constexpr int kMaxBodyBytes = 1 << 20;
constexpr double kTimeEpsilon = 1e-9;

struct FetchTicket;

// One fetch: filled in when the browser answers (or the fetch is aborted).
struct Transfer {
    bool done = false;
    bool cancelled = false;
    HttpReply response;
    FetchTicket* ticket = nullptr;  // while the browser has not answered
};

// What the page's fetch holds on to: the transfer, kept alive until the browser has answered.
struct FetchTicket {
    std::shared_ptr<Transfer> transfer;
};

// Starts the fetch of `ticket`; the browser answers through panipuri_web_http_done exactly once.
// clang-format off
EM_JS(void, panipuri_fetch_start, (void* ticket, const char* url, double totalMs, int maxBytes), {
    const fetches = Module.panipuriFetches || (Module.panipuriFetches = new Map());
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => { timedOut = true; controller.abort(); }, totalMs);
    fetches.set(ticket, controller);
    const answer = (status, ok, bytes, error) => {
        clearTimeout(timer);
        fetches.delete(ticket);
        const n = bytes ? bytes.length : 0;
        const body = n ? _malloc(n) : 0;
        if (n) HEAPU8.set(bytes, body);
        const size = lengthBytesUTF8(error) + 1;
        const text = _malloc(size);
        stringToUTF8(error, text, size);
        _panipuri_web_http_done(ticket, status, ok ? 1 : 0, body, n, text);
        if (body) _free(body);
        _free(text);
    };
    fetch(UTF8ToString(url), {signal: controller.signal, redirect: 'follow', cache: 'no-store'})
        .then((reply) => reply.arrayBuffer().then((data) => {
            const bytes = new Uint8Array(data);
            if (bytes.length > maxBytes) {
                answer(reply.status, false, null, 'reply body larger than ' + maxBytes + ' bytes');
            } else {
                answer(reply.status, reply.ok, bytes, reply.ok ? "" : 'HTTP status ' + reply.status);
            }
        }))
        .catch((e) => answer(0, false, null, timedOut ? 'timed out'
                                             : controller.signal.aborted ? 'cancelled'
                                             : String((e && e.message) || e)));
});
// clang-format on

// clang-format off
EM_JS(void, panipuri_fetch_abort, (void* ticket), {
    const controller = Module.panipuriFetches && Module.panipuriFetches.get(ticket);
    if (controller) controller.abort();
});
// clang-format on

}  // namespace

struct Http::Impl {
    struct Outstanding {
        std::unique_ptr<HttpGet> request;
        std::shared_ptr<Transfer> transfer;
        double due = 0;
    };
    std::vector<Outstanding> outstanding;
    double holdUntil = -std::numeric_limits<double>::infinity();
    double connectTimeout = kDefaultConnectTimeout;
    double totalTimeout = kDefaultTotalTimeout;

    void cancel(const std::shared_ptr<Transfer>& t) {
        if (t->done) return;
        t->cancelled = true;
        if (t->ticket) panipuri_fetch_abort(t->ticket);
    }
};

Http::Http(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {}

Http::~Http() {
    reset();
    // Fetches still running answer a ticket whose transfer nobody waits for.
}

void Http::get(std::string url, Node* target, HttpGet::Handler handler) {
    auto request = std::make_unique<HttpGet>(std::move(url), target, std::move(handler));
    auto t = std::make_shared<Transfer>();
    auto* ticket = new FetchTicket{t};
    t->ticket = ticket;
    const double totalMs = std::max(1.0, impl_->totalTimeout * 1000);
    panipuri_fetch_start(ticket, request->url.c_str(), totalMs, kMaxBodyBytes);
    impl_->outstanding.push_back(
        {std::move(request), std::move(t), engine_.director().runTime() + engine_.settings().httpLatency});
}

void Http::deliverReplies() {
    Impl& im = *impl_;
    const double now = engine_.director().runTime();
    std::vector<Impl::Outstanding> ready;
    for (auto it = im.outstanding.begin(); it != im.outstanding.end();) {
        if (now + kTimeEpsilon < std::max(it->due, im.holdUntil)) {
            ++it;
            continue;
        }
        if (!it->request->wanted()) {
            im.cancel(it->transfer);
            it = im.outstanding.erase(it);
            continue;
        }
        // The page cannot wait for the browser: a reply not in yet is taken at a later frame.
        if (!it->transfer->done) {
            ++it;
            continue;
        }
        ready.push_back(std::move(*it));
        it = im.outstanding.erase(it);
    }
    for (Impl::Outstanding& r : ready) {
        if (!r.request->wanted()) continue;
        HttpReply response = std::move(r.transfer->response);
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
        im.cancel(o.transfer);
    im.outstanding.clear();
    im.holdUntil = -std::numeric_limits<double>::infinity();
    im.connectTimeout = kDefaultConnectTimeout;
    im.totalTimeout = kDefaultTotalTimeout;
}

size_t Http::pending() const {
    return impl_->outstanding.size();
}

}  // namespace eng

// The browser's answer to a fetch: the status, whether it succeeded, the body and the error text.
extern "C" EMSCRIPTEN_KEEPALIVE void panipuri_web_http_done(void* ticketPtr, int status, int ok,
                                                            const char* body, int size, const char* error) {
    auto* ticket = static_cast<eng::FetchTicket*>(ticketPtr);
    eng::Transfer& t = *ticket->transfer;
    t.ticket = nullptr;
    if (!t.done) {
        t.done = true;
        eng::HttpReply& r = t.response;
        r.code_ = status;
        r.succeed_ = !t.cancelled && ok != 0;
        r.error_ = t.cancelled ? "cancelled" : (error ? error : "");
        if (!t.cancelled && body && size > 0) r.body_.assign(body, body + size);
    }
    delete ticket;
}
