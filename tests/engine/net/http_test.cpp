#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/net/http.h"
#include "engine/net/http_transport.h"
#include "engine/base/event_record.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/net/http_servers.h"

namespace {

using enginetest::EngineTest;
using Clock = std::chrono::steady_clock;

// Real time, unlike the driver's run clock. The steady clock is not moved when the system time is
// set, so the bounds checked against it hold.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values other
// than EOF, which a plain char can hold.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// What the reply handler saw.
struct Reply {
    // A count and not a flag, so that a handler called twice fails the checks for exactly one
    // call.
    int calls = 0;
    bool ok = false;
    long code = 0;
    std::string error;
    std::string body;
    // Run clock at the moment the handler ran; it stays -1 until then.
    double at = -1;
    // Set inside the handler, so a test can compare it with its own thread.
    std::thread::id thread;
};

enum class Server { Plain, Tls, TlsToPlain, Closed, SilentName };

class HttpTest : public EngineTest {
protected:
    // Runs once for each suite, and the suites derived from this class run it again for
    // themselves. They share the static members, which are filled here and torn down at the end of
    // each suite.
    static void SetUpTestSuite() {
        std::string pattern = (std::filesystem::temp_directory_path() / "panipuri-http-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the writable buffer of the string; the
        // finished path is then read from that same string.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        served_ = httptest::makeCertificate(dir_, "served");
        other_ = httptest::makeCertificate(dir_, "other");
        plain_ = new httptest::PlainServer();
        tls_ = new httptest::TlsServer(served_);
        std::filesystem::create_directory(dir_ + "/www");
        // Comes after plain_, whose address it takes as the target of the redirect.
        downgrading_ = new httptest::TlsServer(served_, dir_ + "/www", plain_->url("/ok"));
    }
    static void TearDownTestSuite() {
        // The servers go before the folder is removed, since their certificates and the www folder
        // lie in it.
        delete downgrading_;
        delete tls_;
        delete plain_;
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the suite.
        std::filesystem::remove_all(dir_, ec);
    }
    // A fatal failure here keeps the test body from running, so no test goes on without its TLS
    // servers.
    void SetUp() override {
        ASSERT_TRUE(tls_->started() && downgrading_->started()) << "openssl s_server did not start";
        boot();
    }

    static std::string url(Server server, const std::string& path) {
        switch (server) {
            case Server::Plain:
                return plain_->url(path);
            case Server::Tls:
                return tls_->url(path);
            case Server::TlsToPlain:
                return downgrading_->url(path);
            case Server::Closed:
                return "http://127.0.0.1:" + std::to_string(httptest::closedPort()) + path;
            case Server::SilentName:
                return std::string("http://") + httptest::kSilentHost + path;
        }
        return {};
    }

    eng::Http* client() const { return &engine().http(); }

    // The handler shares ownership of the Reply, so it can write to it even after the test has
    // dropped its own pointer. The engine is captured by reference and has to outlive the request.
    std::shared_ptr<Reply> get(const std::string& address, eng::Node* target) {
        auto reply = std::make_shared<Reply>();
        eng::Engine& e = engine();
        client()->get(address, target, [reply, &e](eng::Http*, eng::HttpReply* r) {
            ++reply->calls;
            reply->ok = r->ok();
            reply->code = r->status();
            reply->error = r->error();
            // Copied, because the test looks at the body only after the handler has returned.
            reply->body.assign(r->body().begin(), r->body().end());
            reply->at = e.director().runTime();
            reply->thread = std::this_thread::get_id();
        });
        return reply;
    }

    // Steps frames until the reply has come, for at most `seconds` of run clock.
    void stepUntilReply(const Reply& reply, double seconds) {
        // Returns silently when the time is up. The caller has to check the call count before it
        // trusts the other fields.
        double end = driver().time() + seconds;
        while (reply.calls == 0 && driver().time() < end)
            driver().step();
    }

    // Copies the HTTP events out in the order they were recorded, leaving log lines and other
    // kinds behind.
    std::vector<eng::RecordedEvent> httpEvents() const {
        std::vector<eng::RecordedEvent> out;
        for (const auto& e : engine().record().events())
            if (e.kind == eng::EventKind::Http) out.push_back(e);
        return out;
    }

    static inline std::string dir_;
    static inline httptest::Certificate served_, other_;
    static inline httptest::PlainServer* plain_ = nullptr;
    static inline httptest::TlsServer* tls_ = nullptr;
    static inline httptest::TlsServer* downgrading_ = nullptr;
};

// --- Failures: every one ends as a failed reply, within the timeouts ------------------------------------

constexpr double kConnect = 1, kTotal = 1.5;

struct FailureCase {
    const char* name;
    Server server;
    const char* path;
    const char* errorPart;  // expected in the error text and in the log line of the failure, any case
    long code;              // expected status code
    bool trusted = false;   // the TLS server's certificate is trusted
    double notBefore = 0;   // a failure by a timeout comes no earlier than it (wall clock, seconds)
};

class HttpFailureTest : public HttpTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HttpFailureTest, EndsAsFailedReplyWithinTimeouts) {
    const FailureCase& c = GetParam();
    client()->setTimeouts(kConnect, kTotal);
    // Trusts a certificate, but not the one the TLS server shows, unless the case is about something else.
    engine().settings().caBundle = c.trusted ? served_.certFile : other_.certFile;
    const std::string address = url(c.server, c.path);

    auto start = Clock::now();
    auto reply = get(address, layer());
    stepUntilReply(*reply, 1);

    const double took = secondsSince(start);
    EXPECT_LT(took, kTotal + 1.5);
    EXPECT_GE(took, c.notBefore * 0.95) << reply->error;
    ASSERT_EQ(reply->calls, 1);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->code, c.code);
    EXPECT_NE(lower(reply->error).find(c.errorPart), std::string::npos) << reply->error;
    auto events = httpEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, address);
    EXPECT_FALSE(events[0].flag);
    EXPECT_EQ(client()->pending(), 0u);
    // The reason is logged, naming the address, before the handler hears of it.
    int reasons = 0;
    for (const auto& e : engine().record().events()) {
        if (e.kind == eng::EventKind::Log && e.tag == "http") {
            ++reasons;
            EXPECT_NE(e.text.find(address), std::string::npos) << e.text;
            EXPECT_NE(lower(e.text).find(c.errorPart), std::string::npos) << e.text << " / " << reply->error;
            EXPECT_LE(e.priority, eng::kLogDebug);
        }
    }
    EXPECT_EQ(reasons, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Http, HttpFailureTest,
    ::testing::Values(FailureCase{"Refused", Server::Closed, "/ok", "connect", 0},
                      FailureCase{"NeverAnswers", Server::Plain, "/hang", "timed out", 0, false, kTotal},
                      FailureCase{"NameNeverResolved", Server::SilentName, "/ok", "resolv", 0, false,
                                  kConnect},
                      FailureCase{"HugeHeader", Server::Plain, "/huge-header", "headers larger than", 200},
                      FailureCase{"NotFound", Server::Plain, "/missing", "http status 404", 404},
                      FailureCase{"ServerError", Server::Plain, "/error", "http status 500", 500},
                      FailureCase{"UntrustedCertificate", Server::Tls, "/", "certificate", 0},
                      FailureCase{"HugeAnnouncedBody", Server::Plain, "/bytes/2097152", "larger than", 200},
                      FailureCase{"HugeStreamedBody", Server::Plain, "/stream/2097152", "larger than", 200},
                      FailureCase{"TooManyRedirects", Server::Plain, "/redirect/6", "redirect", 302},
                      FailureCase{"RedirectToFile", Server::Plain, "/to-file", "file", 302},
                      FailureCase{"HttpsRedirectedToPlainHttp", Server::TlsToPlain, "/redirect",
                                  "from https to plain http", 302, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Successes ------------------------------------------------------------------------------------------

struct SuccessCase {
    const char* name;
    Server server;
    const char* path;
    const char* bodyPart;
    size_t bodySize;   // 0: not checked
    double total = 0;  // the connect and total timeouts; 0: the defaults
};

class HttpSuccessTest : public HttpTest, public ::testing::WithParamInterface<SuccessCase> {};

TEST_P(HttpSuccessTest, DeliversBodyOnMainThread) {
    const SuccessCase& c = GetParam();
    engine().settings().caBundle = served_.certFile;
    if (c.total > 0) client()->setTimeouts(c.total, c.total);
    const std::string address = url(c.server, c.path);

    auto reply = get(address, layer());
    stepUntilReply(*reply, 1);

    ASSERT_EQ(reply->calls, 1);
    EXPECT_TRUE(reply->ok) << reply->error;
    EXPECT_EQ(reply->code, 200);
    EXPECT_NE(reply->body.find(c.bodyPart), std::string::npos);
    if (c.bodySize) {
        EXPECT_EQ(reply->body.size(), c.bodySize);
    }
    EXPECT_EQ(reply->thread, std::this_thread::get_id());
    auto events = httpEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, address);
    EXPECT_TRUE(events[0].flag);
    EXPECT_DOUBLE_EQ(events[0].t, reply->at);
}

INSTANTIATE_TEST_SUITE_P(
    Http, HttpSuccessTest,
    ::testing::Values(SuccessCase{"Plain", Server::Plain, "/ok", "hello", 5},
                      SuccessCase{"Tls", Server::Tls, "/", "s_server", 0},
                      SuccessCase{"FiveRedirects", Server::Plain, "/redirect/5", "hello", 5},
                      SuccessCase{"BodyAtTheCap", Server::Plain, "/bytes/1048576", "x", 1048576},
                      // Half its time to spare: a reply in time is never cut short.
                      SuccessCase{"SlowButInTime", Server::Plain, "/late/600", "late", 4, 1.2}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Replies that must not reach their handler ----------------------------------------------------------

enum class Gone { Destroyed, Detached, SceneReplaced };

class HttpDropTest : public HttpTest, public ::testing::WithParamInterface<Gone> {};

TEST_P(HttpDropTest, ReplyIsDropped) {
    eng::Node* node = eng::newNode(engine());
    layer()->add(node);
    driver().step();  // the nursery lets go: the layer alone owns the node

    auto reply = get(url(Server::Plain, "/ok"), node);
    switch (GetParam()) {
        case Gone::Destroyed: {
            std::weak_ptr<void> alive = node->lifeToken();
            node->detach();
            ASSERT_TRUE(alive.expired());
            break;
        }
        case Gone::Detached:
            node->keep();
            node->detach();
            break;
        case Gone::SceneReplaced:
            engine().director().switchTo(eng::newScene(engine()));
            break;
    }
    driver().advance(1);

    EXPECT_EQ(reply->calls, 0);
    EXPECT_TRUE(httpEvents().empty());
    EXPECT_EQ(client()->pending(), 0u);
    if (GetParam() == Gone::Detached) node->letGo();
}

INSTANTIATE_TEST_SUITE_P(Http, HttpDropTest,
                         ::testing::Values(Gone::Destroyed, Gone::Detached, Gone::SceneReplaced),
                         [](const auto& info) {
                             // The parameter is a bare enum value without a name field, so the
                             // test names are spelled out here.
                             switch (info.param) {
                                 case Gone::Destroyed:
                                     return "Destroyed";
                                 case Gone::Detached:
                                     return "Detached";
                                 case Gone::SceneReplaced:
                                     return "SceneReplaced";
                             }
                             return "";
                         });

// --- When a reply is delivered --------------------------------------------------------------------------

struct DueCase {
    const char* name;
    double latency;
    double hold;  // after the request; negative: no hold
    // Expected time from request to reply, which is the later of latency and hold: 0.5 and 0.25
    // give 0.5, while 0.25 and 0.75 give 0.75.
    double delay;
};

class HttpDueTest : public HttpTest, public ::testing::WithParamInterface<DueCase> {};

TEST_P(HttpDueTest, DeliveredInFrameOfDueTimeNotBefore) {
    const DueCase& c = GetParam();
    engine().settings().httpLatency = c.latency;
    driver().advance(0.3);
    const double t0 = driver().time();
    if (c.hold >= 0) client()->holdUntil(t0 + c.hold);

    const int answered = plain_->answered();
    auto reply = get(url(Server::Plain, "/ok"), layer());
    // The transfer ends long before its reply is due.
    const auto start = Clock::now();
    while (plain_->answered() == answered && secondsSince(start) < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(plain_->answered(), answered);
    stepUntilReply(*reply, 3);

    ASSERT_EQ(reply->calls, 1);
    EXPECT_TRUE(reply->ok);
    EXPECT_GE(reply->at, t0 + c.delay - 1e-9);
    EXPECT_LT(reply->at, t0 + c.delay + 1.0 / 60);
}

INSTANTIATE_TEST_SUITE_P(Http, HttpDueTest,
                         ::testing::Values(DueCase{"Latency", 0.5, -1, 0.5}, DueCase{"Hold", 0, 1.0, 1.0},
                                           DueCase{"HoldBeforeLatency", 0.5, 0.25, 0.5},
                                           DueCase{"LatencyBeforeHold", 0.25, 0.75, 0.75}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpTest, HeadlessWaitsForDueTransferWindowDoesNot) {
    // Headless: the frame in which the reply is due waits for the slow server.
    auto reply = get(url(Server::Plain, "/slow"), layer());
    driver().step();
    ASSERT_EQ(reply->calls, 1);
    EXPECT_EQ(reply->body, "late");

    // In a window the loop goes on and the reply comes in a later frame: the frame is over before the
    // server has answered.
    engine().settings().fixedClock = false;
    const int answered = plain_->answered();
    reply = get(url(Server::Plain, "/late/1000"), layer());
    auto start = Clock::now();
    driver().step();
    EXPECT_EQ(plain_->answered(), answered);
    EXPECT_EQ(reply->calls, 0);
    while (reply->calls == 0 && secondsSince(start) < 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        driver().step();
    }
    ASSERT_EQ(reply->calls, 1);
    EXPECT_EQ(reply->body, "late");
}

// A transfer that would take far longer than its reply's due time: a server that never answers (the
// default 10 s total timeout), a name never resolved (the resolver's minute).
class HttpResetTest : public HttpTest, public ::testing::WithParamInterface<Server> {};

TEST_P(HttpResetTest, CancelsTransferAndDropsReply) {
    engine().settings().httpLatency = 5;  // not due yet: nothing waits for it
    auto reply = get(url(GetParam(), "/hang"), layer());
    driver().advance(0.5);
    ASSERT_EQ(client()->pending(), 1u);

    auto start = Clock::now();
    client()->reset();
    EXPECT_LT(secondsSince(start), 3);
    EXPECT_EQ(client()->pending(), 0u);
    driver().advance(6);
    EXPECT_EQ(reply->calls, 0);
    EXPECT_TRUE(httpEvents().empty());
}

INSTANTIATE_TEST_SUITE_P(Http, HttpResetTest, ::testing::Values(Server::Plain, Server::SilentName),
                         [](const auto& info) {
                             return info.param == Server::Plain ? "Hang" : "SilentName";
                         });

// At exit the worker is stopped and joined even while a transfer hangs: the process ends at once and
// cleanly.
class HttpExitTest : public EngineTest {};

TEST_F(HttpExitTest, ExitWithHangingTransferIsClean) {
    // In this style the child runs the test program anew up to the death test instead of going on
    // from a bare fork, which matters where threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto start = Clock::now();
    // Exit code 3 tells that the first reply never came, and the abort in the second handler makes
    // any reply from /hang fatal, so only a run that reaches std::exit(0) passes. The latency of
    // 60 s keeps the half second of stepping from waiting for the hanging transfer.
    EXPECT_EXIT(
        {
            // Made before the client, so it is torn down after the client's worker at exit.
            static httptest::PlainServer server;
            boot();
            // A first reply: the worker has opened libcurl and its TLS stack. A process that ends while they
            // still set themselves up runs their exit handlers under that set-up, which no client can make
            // clean; the game's program always lets its engine go before it ends.
            bool replied = false;
            engine().settings().httpLatency = 0;
            engine().http().get(server.url("/ok"), layer(),
                                [&](eng::Http*, eng::HttpReply*) { replied = true; });
            driver().step();
            if (!replied) std::exit(3);
            engine().settings().httpLatency = 60;
            engine().http().get(server.url("/hang"), layer(),
                                [](eng::Http*, eng::HttpReply*) { std::abort(); });
            driver().advance(0.5);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Covers the whole life of the child, its exit handlers included. Waiting out the default
    // total timeout of 10 s would exceed it.
    EXPECT_LT(secondsSince(start), 5);
}

// A run that sends nothing never opens libcurl: an offline run's requests fail at once with its reason,
// reach no server, and the library stays closed until a request is really sent. A process of its own, in
// which nothing opened it before.
bool libcurlMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libcurl") != std::string::npos) return true;
    return false;
}

TEST_F(HttpExitTest, AnOfflineRunSendsNothingAndOpensNoLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static httptest::PlainServer server;
            boot();
            driver().advance(0.5);
            if (libcurlMapped()) std::exit(2);

            engine().settings().offlineReason = "this run is offline";
            Reply seen;
            engine().http().get(server.url("/ok"), layer(), [&](eng::Http*, eng::HttpReply* r) {
                ++seen.calls;
                seen.ok = r->ok();
                seen.error = r->error();
            });
            driver().step();
            if (seen.calls != 1 || seen.ok || seen.error != "this run is offline") std::exit(3);
            const std::string logged = "GET " + server.url("/ok") + " failed: this run is offline";
            bool reasonLogged = false;
            for (const auto& e : engine().record().events())
                reasonLogged = reasonLogged || (e.kind == eng::EventKind::Log && e.text == logged);
            if (!reasonLogged) std::exit(4);
            if (server.requests() != 0 || libcurlMapped()) std::exit(5);

            // Sent for real: the worker opens libcurl.
            engine().settings().offlineReason.clear();
            seen = {};
            engine().http().get(server.url("/ok"), layer(),
                                [&](eng::Http*, eng::HttpReply* r) { seen.ok = r->ok(); });
            driver().step();
            std::exit(seen.ok && server.requests() == 1 && libcurlMapped() ? 0 : 6);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// A transport of the test's own that, like the page's, cannot wait: each transfer ends when the test says.
struct HandTransfer final : eng::HttpTransfer {
    bool done = false, cancelled = false;
    eng::HttpReply reply;
    bool finished() override { return done; }
    void wait() override {}
    void cancel() override { cancelled = true; }
    eng::HttpReply takeReply() override { return std::move(reply); }
};
struct HandTransport final : eng::HttpTransport {
    std::vector<eng::HttpSend> sent;
    std::vector<std::shared_ptr<HandTransfer>> transfers;
    bool* ended = nullptr;  // outlives the transport
    std::shared_ptr<eng::HttpTransfer> send(const eng::HttpSend& request) override {
        sent.push_back(request);
        transfers.push_back(std::make_shared<HandTransfer>());
        return transfers.back();
    }
    void shutDown() override { *ended = true; }
};

}  // namespace

// The client hands each request to the engine's transport with its settings; a reply the transport has not
// finished by its due time comes in the first frame after it has, even on the fixed clock when the
// transport cannot wait; a request whose target is gone is cancelled; an offline run sends nothing.
TEST(HttpTransportTest, TheClientDrivesWhateverTransportTheEngineWasMadeWith) {
    enginetest::TestApp app;
    eng::Layer* layer = nullptr;
    app.makeScene = [&layer](eng::Engine& engine) {
        eng::Scene* scene = eng::newScene(engine);
        layer = eng::newLayer(engine);
        scene->add(layer);
        return scene;
    };
    auto transport = std::make_unique<HandTransport>();
    HandTransport& hand = *transport;
    bool shutDown = false;
    hand.ended = &shutDown;
    eng::PlatformDrivers drivers = eng::desktopDrivers();
    drivers.http = std::move(transport);
    eng::Settings settings;
    settings.caBundle = "/certificates.pem";
    settings.httpLatency = 0.5;
    auto driver =
        std::make_unique<eng::Driver>(std::make_unique<eng::Engine>(settings, std::move(drivers)), &app);
    eng::Engine& engine = driver->engine();
    eng::Http& http = engine.http();
    http.setTimeouts(2, 3);

    std::vector<double> repliedAt;
    std::string body;
    http.get("https://example.invalid/a", layer, [&](eng::Http*, eng::HttpReply* r) {
        repliedAt.push_back(engine.director().runTime());
        body.assign(r->body().begin(), r->body().end());
    });
    ASSERT_EQ(hand.sent.size(), 1u);
    EXPECT_EQ(hand.sent[0].url, "https://example.invalid/a");
    EXPECT_EQ(hand.sent[0].caBundle, "/certificates.pem");
    EXPECT_EQ(hand.sent[0].connectTimeout, 2);
    EXPECT_EQ(hand.sent[0].totalTimeout, 3);
    const double frame = engine.director().frameInterval();
    while (engine.director().runTime() < 1)
        driver->step();
    EXPECT_TRUE(repliedAt.empty());  // due at 0.5, not finished yet
    hand.transfers[0]->reply.succeed_ = true;
    hand.transfers[0]->reply.body_ = {'o', 'k'};
    hand.transfers[0]->done = true;
    const double finishedAt = engine.director().runTime();
    driver->step();
    ASSERT_EQ(repliedAt.size(), 1u);
    EXPECT_NEAR(repliedAt[0], finishedAt + frame, frame / 2);
    EXPECT_EQ(body, "ok");

    // The target goes before the reply is due: the transfer is cancelled and nothing is handed over.
    eng::Node* gone = eng::newLayer(engine);
    layer->add(gone);
    http.get("https://example.invalid/b", gone,
             [&](eng::Http*, eng::HttpReply*) { repliedAt.push_back(-1); });
    layer->remove(gone);
    driver->step(60);
    EXPECT_TRUE(hand.transfers[1]->cancelled);
    EXPECT_EQ(repliedAt.size(), 1u);

    engine.settings().offlineReason = "this run is offline";
    bool failed = false;
    http.get("https://example.invalid/c", nullptr, [&](eng::Http*, eng::HttpReply* r) { failed = !r->ok(); });
    EXPECT_EQ(hand.sent.size(), 2u);
    driver->step(60);
    EXPECT_TRUE(failed);

    driver.reset();
    EXPECT_TRUE(shutDown);
}
