#include "engine/engine.h"

namespace eng {
namespace {
thread_local Engine* runningEngine = nullptr;
}  // namespace

Engine* Engine::makeRunning(Engine* engine) {
    Engine* const before = runningEngine;
    runningEngine = engine;
    setLogDestination(engine ? &engine->log_ : nullptr);
    return before;
}

void Engine::unlinkFromRunningChain() {
    // The thread's engines form a chain from the running one through each one's previous; this one leaves
    // it wherever it stands, so that no engine is left running, or next in line, after its end.
    if (runningEngine == this) {
        makeRunning(previous_);
        return;
    }
    for (Engine* e = runningEngine; e; e = e->previous_) {
        if (e->previous_ == this) {
            e->previous_ = previous_;
            return;
        }
    }
}

Engine* Engine::runningOrNull() {
    return runningEngine;
}

}  // namespace eng
