// The Loading screen: its 10 s title card, the connectivity probe and the early end of the scale polling.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "app/shared_state.h"
#include "engine/base/log.h"
#include "engine/net/http.h"
#include "engine/scene/sprite.h"
#include "screens/loading_screen.h"
#include "tests/support/game_test.h"

namespace {

using gametest::kFrame;

// A web server on the loopback that answers every request with "200 OK".
class OkServer {
public:
    // Binds with port 0, so the system picks a free port, and getsockname() then reads back which
    // one. The thread starts last because serve() needs the listening socket to be ready.
    OkServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: raise the flag, wait for the thread, then close the socket, so serve()
    // cannot poll a closed descriptor. Destroying a std::thread that is still joinable would end
    // the program.
    ~OkServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int requests() const { return requests_; }

private:
    // Handles one client at a time on the server's own thread until stop_ is set.
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms limit makes the loop look at stop_ again even when nobody connects, which
            // bounds the wait in the destructor.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            std::string request;
            char buf[1024];
            // A request may arrive in several pieces, so reading goes on until the blank line that
            // ends the headers. If the peer closes or an error occurs, the loop stops, and the
            // request is still counted and answered.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            // Counted before the reply goes out, so a test that has seen the reply sees the count.
            ++requests_;
            // Content-Length matches the two bytes of "ok". MSG_NOSIGNAL below keeps a client that
            // has already hung up from killing the test process with SIGPIPE.
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    // Set by the test's thread and read by the server's, hence atomic; requests_ goes the other
    // way.
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

class LoadingTest : public gametest::GameTest {
protected:
    Loading_Screen* loading() const { return screen<Loading_Screen>(); }
    // Answers the time of the first scene event with this name, or -1 if there is none, which
    // fails the checks for about 10 s.
    double sceneEnteredAt(const std::string& name) {
        for (const auto& e : game().events())
            if (e.kind == eng::EventKind::Scene && e.text == name) return e.t;
        return -1;
    }
};

// The small tolerance leaves room for single precision rounding of the positions.
void expectAt(const eng::Node* node, double x, double y) {
    EXPECT_NEAR(node->x(), x, 0.001);
    EXPECT_NEAR(node->y(), y, 0.001);
}

TEST_F(LoadingTest, OfflineLogsNoConnectionAndStillLeavesAfterTenSeconds) {
    boot();
    game().advance(9.9);
    EXPECT_EQ(sceneName(), "Loading_Screen");
    EXPECT_EQ(countLogged("No internet connection"), 1);
    EXPECT_EQ(countLogged("Internet available"), 0);

    stepUntilScene("MainScreen");
    // The event marks the start of the change of scene, so the 1 s fade comes on top of these ten
    // seconds.
    EXPECT_NEAR(sceneEnteredAt("MainScreen"), 10.0, kFrame);
    // The fade takes 1 s; the Main screen then runs on its own.
    game().advance(1.1);
    EXPECT_EQ(engine().director().inTransition(), false);
    EXPECT_EQ(sceneName(), "MainScreen");
}

// A factor of 1.0 counts as not yet known here: the reply is logged, but it neither ends the
// polling nor scales the screen.
TEST_F(LoadingTest, OnlineWhileFactorUnknownOnlyLogsAndPollingGoesOn) {
    OkServer server;
    settings.connectivityProbeUrl = server.url();
    boot();
    game().advance(2.0);
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(countLogged("Internet available"), 1);
    EXPECT_EQ(countLogged("No internet connection"), 0);
    EXPECT_EQ(countLogged(eng::format("not zero call= %f", 1.0)), 0);
    // Polling started at 1 s and asks every frame.
    EXPECT_GE(countLogged(eng::format("continues call= %f", 1.0)), 55);
    EXPECT_EQ(loading()->scaleY(), 1.0);
}

TEST_F(LoadingTest, OnlineAfterFactorKnownEndsPollingAtOnceAndSqueezesOverOneSecond) {
    OkServer server;
    settings.connectivityProbeUrl = server.url();
    // The factor turns up at 2 s, in the very frame the reply is handed over.
    activity.reportScale(0.75f, 2.0);
    boot();
    // Holding the reply until 2 s makes it meet the factor reported for the same time, however
    // fast the local server answers.
    engine().http().holdUntil(2.0);
    game().advanceTo(2.0);
    const double replyAt = timeLogged("Internet available");
    // Stops here if the reply was not logged, since the times below are built on this one.
    ASSERT_GT(replyAt, 0);
    EXPECT_NEAR(replyAt, 2.0, kFrame);
    const std::string ended = eng::format("not zero call= %f", 0.75);
    // The reply ended the polling in its own frame: no further poll saw the factor.
    EXPECT_EQ(timeLogged(ended), replyAt);
    // Three more frames would show a second end of the polling if there were one.
    game().step(3);
    EXPECT_EQ(countLogged(ended), 1);
    EXPECT_EQ(countLogged(eng::format("continues call= %f", 0.75)), 1);

    // The squeeze starts the frame after the reply and lasts 1 s.
    game().advanceTo(replyAt + 2 * kFrame + 0.5);
    // Halfway through, the scale is 1 - 0.125 = 0.875. The tolerance is one frame's share of the
    // whole 0.25 squeeze, taken at 60 frames a second.
    EXPECT_NEAR(loading()->scaleY(), 1 - 0.25 * 0.5, 0.25 / 60 + 1e-6);
    game().advanceTo(replyAt + 2 * kFrame + 1.0);
    EXPECT_NEAR(loading()->scaleY(), 0.75, 1e-6);
    // The squeeze is vertical; the width keeps its scale.
    EXPECT_NEAR(loading()->scaleX(), 1.0, 1e-6);
}

TEST_F(LoadingTest, ReplyAfterTheScreenLeftIsIgnored) {
    OkServer server;
    settings.connectivityProbeUrl = server.url();
    // Due while the fade runs (the screen is leaving), and after the screen is gone.
    for (double latency : {10.5, 11.5}) {
        // The screen starts to leave at 10 s and the fade takes 1 s, so 10.5 falls inside the fade
        // and 11.5 after it.
        settings.httpLatency = latency;
        boot();
        // Late enough for both replies to have fallen due, so their absence from the log means
        // something.
        game().advanceTo(12.5);
        EXPECT_EQ(countLogged("Internet available"), 0) << latency;
        EXPECT_EQ(countLogged("No internet connection"), 0) << latency;
        // The request must not be left waiting after its screen has gone.
        EXPECT_EQ(engine().http().pending(), 0u) << latency;
        EXPECT_EQ(sceneName(), "MainScreen");
        // Ends this game so that the next round boots afresh with its own latency.
        driver_.reset();
    }
}

TEST_F(LoadingTest, BackKeyOpensExitDialogAndCountdownGoesOn) {
    boot();
    game().advance(3.0);
    game().back();
    game().step();
    EXPECT_EQ(countLogged("You pressed back button"), 1);
    int dialogs = 0;
    for (const auto& call : activityCalls())
        dialogs += call == "extiDialog";
    EXPECT_EQ(dialogs, 1);
    stepUntilScene("MainScreen");
    // Still ten seconds from the start: the dialog at 3 s neither stops nor restarts the
    // countdown.
    EXPECT_NEAR(sceneEnteredAt("MainScreen"), 10.0, kFrame);
}

TEST_F(LoadingTest, TouchEndsAreLogged) {
    boot();
    game().tap(200, 300);
    game().step(2);
    EXPECT_EQ(countLogged(eng::format("x= %f  y = %f", 200.0, 300.0)), 1);
}

TEST_F(LoadingTest, SpritesStartAtTheirPlacesAndTheChildrenWalkIn) {
    boot();
    Loading_Screen* s = loading();
    ASSERT_NE(s, nullptr);
    expectAt(s->bg_sprite, 512, 384);
    // The factors turn portrait coordinates into landscape ones: x times 1024 / 768 = 4/3 and y
    // times 768 / 1024 = 0.75.
    expectAt(s->cloud1, 1000 * 4.0 / 3, 510);
    expectAt(s->cloud2, -512, 622.5);
    // The trees were put down by 75 points before anything could show them.
    expectAt(s->tree1, 252.216034 * 4 / 3, 108.498505 * 0.75);
    expectAt(s->tree2, 396.978241 * 4 / 3, 135.454239 * 0.75);
    expectAt(s->tree3, 528.761841 * 4 / 3, 133.45752 * 0.75);
    // Anchored at the middle of the bottom edge, so the position checked above is the foot of the
    // tree.
    EXPECT_EQ(s->tree1->anchor(), eng::Point(0.5, 0));
    expectAt(s->bird1, -40, 650.772095 * 0.75);
    // The boy waits beyond the right edge at 1024 and the girl beyond the left edge at 0.
    expectAt(s->boy, 1066.6666667, 175.552643 * 0.75);
    expectAt(s->girl, -266.6666667, 175.552643 * 0.75);

    game().advanceTo(2.0);
    // The two walk in one after the other: at 2 s the boy has arrived while the girl has not
    // moved, and at 4 s she is in place as well.
    expectAt(s->boy, 642.574829 * 4 / 3, 230.552643 * 0.75);
    expectAt(s->girl, -266.6666667, 175.552643 * 0.75);
    game().advanceTo(4.0);
    expectAt(s->girl, 135.414459 * 4 / 3, 230.552643 * 0.75);
}

TEST_F(LoadingTest, TitleDropsInAndBadgeGrowsAfterThreeSeconds) {
    boot();
    Loading_Screen* s = loading();
    expectAt(s->title, 512, 1125);
    EXPECT_EQ(s->loading->scale(), 0);

    game().advanceTo(2.0);
    expectAt(s->title, 512, 1125);
    game().advanceTo(3.0 - kFrame);
    // Halfway between 1125 and 600 is 862.5. The title falls 525 points, and the tolerance is one
    // frame's travel if that takes a second.
    EXPECT_NEAR(s->title->y(), (1125 + 600) / 2.0, 525 * kFrame);
    EXPECT_EQ(s->loading->scale(), 0);
    // At scale 0 the badge covers no area, so its box is null.
    EXPECT_TRUE(s->loading->box().isNull());
    game().advanceTo(4.0);
    expectAt(s->title, 512, 600);
    // A loose bound that shows growth has begun; the exact final size is checked at 6 s.
    EXPECT_GT(s->loading->scale(), 0.3);
    game().advanceTo(6.0);
    EXPECT_NEAR(s->loading->scale(), 1.0, 1e-9);
    game().advance(1.0);
    expectAt(s->title, 512, 600);
}

}  // namespace
