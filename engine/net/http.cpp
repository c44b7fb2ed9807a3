// The HTTP client, whatever carries its transfers: when a reply is due, who still wants it, and how it is
// handed over.
#include "engine/net/http.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/event_record.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "engine/engine.h"
#include "engine/net/http_transport.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"

namespace eng {
namespace {

constexpr double kDefaultConnectTimeout = 5;
constexpr double kDefaultTotalTimeout = 10;
// Absorbs rounding in the run clock: a reply due at 0.3 is delivered on a frame whose clock reads
// 0.2999999999, since adding 1e-9 carries it past 0.3.
constexpr double kTimeEpsilon = 1e-9;

// A transfer that is over from the start. A request that can't be sent still goes through the
// outstanding list, so its handler hears of the failure from deliverReplies() after the usual
// latency, not from inside get().
class FailedTransfer final : public HttpTransfer {
public:
    explicit FailedTransfer(std::string error) { reply_.error_ = std::move(error); }
    bool finished() override { return true; }
    void wait() override {}
    void cancel() override {}
    HttpReply takeReply() override { return std::move(reply_); }

private:
    HttpReply reply_;
};

}  // namespace

std::shared_ptr<HttpTransfer> failedTransfer(std::string error) {
    return std::make_shared<FailedTransfer>(std::move(error));
}

HttpGet::HttpGet(std::string address, Node* node, Handler h)
    : url(std::move(address)), handler(std::move(h)), target(node) {
    if (node) targetAlive = node->lifeToken();
}

// The token must be checked before target is dereferenced, because target is a raw pointer that
// may dangle once the node is gone. A live node that belongs to no scene is unwanted too.
bool HttpGet::wanted() const {
    if (!target) return true;
    if (targetAlive.expired()) return false;
    const Scene* scene = target->owningScene();
    return scene && !scene->isLeaving();
}

struct Http::Impl {
    struct Outstanding {
        std::unique_ptr<HttpGet> request;
        std::shared_ptr<HttpTransfer> transfer;
        double due = 0;
    };
    std::vector<Outstanding> outstanding;
    // Minus infinity means no hold: the later of due and holdUntil is then due itself.
    double holdUntil = -std::numeric_limits<double>::infinity();
    double connectTimeout = kDefaultConnectTimeout;
    double totalTimeout = kDefaultTotalTimeout;
};

Http::Http(Engine& engine, std::unique_ptr<HttpTransport> transport)
    : engine_(engine), transport_(std::move(transport)), impl_(std::make_unique<Impl>()) {}

Http::~Http() {
    // Cancels and waits for the transfers while the transport is still running to finish them.
    reset();
    if (transport_) transport_->shutDown();
}

void Http::get(std::string url, Node* target, HttpGet::Handler handler) {
    auto request = std::make_unique<HttpGet>(std::move(url), target, std::move(handler));
    const Settings& settings = engine_.settings();
    std::shared_ptr<HttpTransfer> transfer;
    if (!settings.offlineReason.empty()) {
        transfer = failedTransfer(settings.offlineReason);
    } else if (!transport_) {
        transfer = failedTransfer("no HTTP transport");
    } else {
        HttpSend send;
        send.url = request->url;
        send.caBundle = settings.caBundle;
        send.connectTimeout = impl_->connectTimeout;
        send.totalTimeout = impl_->totalTimeout;
        transfer = transport_->send(send);
    }
    // The due time depends on the run clock and not on the network: sent at 2.0 with a latency of
    // 0.1, the reply is due at 2.1 however early it arrives.
    impl_->outstanding.push_back(
        {std::move(request), std::move(transfer), engine_.director().runTime() + settings.httpLatency});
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
        // Checked before the wait below, so that a fixed-clock run never blocks on a reply nobody
        // wants.
        if (!it->request->wanted()) {
            it->transfer->cancel();
            it = im.outstanding.erase(it);
            continue;
        }
        // Runs on the fixed clock wait for a due transfer so that they replay the same whatever the network
        // does (where the transport can wait: the page takes a reply not in yet at a later frame).
        if (fixedClock) it->transfer->wait();
        if (!it->transfer->finished()) {
            ++it;
            continue;
        }
        ready.push_back(std::move(*it));
        it = im.outstanding.erase(it);
    }
    // The ready replies have already left the outstanding list, so a handler may call get()
    // without upsetting this loop; what it sends is looked at in a later call.
    for (Impl::Outstanding& r : ready) {
        // An earlier handler of this frame may have removed the target.
        if (!r.request->wanted()) continue;
        // The reply lives only for this pass of the loop; a handler must copy what it wants to
        // keep.
        HttpReply reply = r.transfer->takeReply();
        handOver(*r.request, reply, now);
    }
}

void Http::handOver(HttpGet& request, HttpReply& reply, double now) {
    RecordedEvent e;
    e.t = now;
    e.kind = EventKind::Http;
    e.text = request.url;
    e.flag = reply.ok();
    engine_.record().add(std::move(e));
    // Why it failed, for whoever reads the log: the handler hears only "not ok". At debug level, below the
    // default stderr level.
    if (!reply.ok())
        logAt(kLogDebug, "http", "GET %s failed: %s", request.url.c_str(), reply.error().c_str());
    if (request.handler) request.handler(this, &reply);
}

// Each value is judged by itself: one that is zero, negative, infinite or NaN leaves its earlier
// setting in place.
void Http::setTimeouts(double connect, double total) {
    if (std::isfinite(connect) && connect > 0) impl_->connectTimeout = connect;
    if (std::isfinite(total) && total > 0) impl_->totalTimeout = total;
}

// A hold can only delay: with a reply due at 2.1, a hold until 5 delivers it at 5, and a hold
// until 1 still at 2.1. A later call replaces the earlier hold.
void Http::holdUntil(double t) {
    impl_->holdUntil = t;
}

void Http::reset() {
    Impl& im = *impl_;
    // All are cancelled before the first wait, so that they wind down together and not one after
    // another. No handler runs for them.
    for (auto& o : im.outstanding)
        o.transfer->cancel();
    for (auto& o : im.outstanding)
        o.transfer->wait();
    im.outstanding.clear();
    im.holdUntil = -std::numeric_limits<double>::infinity();
    im.connectTimeout = kDefaultConnectTimeout;
    im.totalTimeout = kDefaultTotalTimeout;
}

size_t Http::pending() const {
    return impl_->outstanding.size();
}

}  // namespace eng
