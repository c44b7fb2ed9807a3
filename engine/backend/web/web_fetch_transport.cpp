#include "engine/backend/web/web_fetch_transport.h"

#include <emscripten.h>

#include <algorithm>
#include <memory>

namespace eng {
namespace {

constexpr int kMaxBodyBytes = 1 << 20;

struct FetchTicket;

void abortFetch(FetchTicket* ticket);

// One fetch: filled in when the browser answers (or the fetch is aborted).
struct Transfer final : HttpTransfer {
    bool finished() override { return done; }
    void wait() override {}
    void cancel() override {
        if (done) return;
        cancelled = true;
        if (ticket) abortFetch(ticket);
    }
    HttpReply takeReply() override { return std::move(response); }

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

void abortFetch(FetchTicket* ticket) {
    panipuri_fetch_abort(ticket);
}

}  // namespace

std::shared_ptr<HttpTransfer> WebFetchTransport::send(const HttpSend& request) {
    auto t = std::make_shared<Transfer>();
    auto* ticket = new FetchTicket{t};
    t->ticket = ticket;
    const double totalMs = std::max(1.0, request.totalTimeout * 1000);
    panipuri_fetch_start(ticket, request.url.c_str(), totalMs, kMaxBodyBytes);
    return t;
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
