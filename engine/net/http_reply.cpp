// What every HTTP client of the engine shares, whatever carries the transfer (libcurl on the desktop, the
// browser's fetch on the web): who still wants a reply, and how a reply is handed over.
#include "engine/base/event_record.h"
#include "engine/base/log.h"
#include "engine/engine.h"
#include "engine/net/http.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"

namespace eng {

HttpGet::HttpGet(std::string address, Node* node, Handler h)
    : url(std::move(address)), handler(std::move(h)), target(node) {
    if (node) targetAlive = node->lifeToken();
}

bool HttpGet::wanted() const {
    if (!target) return true;
    if (targetAlive.expired()) return false;
    const Scene* scene = target->owningScene();
    return scene && !scene->isLeaving();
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

}  // namespace eng
