/*
 * Builds an animated title card from sprites placed on a 768 x 1024 reference grid, each with its
 * own actions, and leaves for the Main screen after 10 seconds. init() must read the window size
 * and work out the scale factors before it places the first sprite, because reference() and
 * placeSprite() depend on them. A web probe runs alongside; its reply is logged and may end the
 * scale polling, but the switch of screens does not wait for it.
 */
#include "screens/loading_screen.h"

#include <memory>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "engine/actions/action.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "engine/input/input_router.h"
#include "engine/net/http.h"
#include "engine/scene/director.h"
#include "screens/main_screen.h"

namespace {

// "prefix1.png" .. "prefixN.png".
std::vector<std::string> frames(const char* prefix, int count) {
    // Numbering starts at 1 to match the picture names: ("Bird-", 5) gives Bird-1.png to
    // Bird-5.png. A count of 0 gives an empty list.
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(eng::format("%s%d.png", prefix, i));
    return out;
}

}  // namespace

// Stretches each axis on its own, so (384, 512) is the middle of a window of any shape. Points off
// the grid are allowed: x = -200 lands left of the window, which is how sprites start out of view.
eng::Point Loading_Screen::reference(double x, double y) const {
    return {x * win_size.width / 768, y * win_size.height / 1024};
}

eng::Sprite* Loading_Screen::placeSprite(const char* file, double x, double y) {
    eng::Sprite* sprite = eng::newSprite(engine(), file);
    sprite->setPosition(reference(x, y));
    sprite->setScale(x_scale, y_scale);
    add(sprite);
    return sprite;
}

bool Loading_Screen::init() {
    if (!Layer::init()) return false;
    setAnchor({0.5, 1.0});
    engine().input().setEnabled(true);
    setKeySwitch(true);

    win_size = engine().director().windowSize();
    // The long side of the window is measured against 1024 and the short one against 768, so 2048
    // x 1536 gives 2 and 2. This affects sizes only; positions stay on the portrait grid in both
    // cases.
    const bool landscape = win_size.width > win_size.height;
    x_scale = landscape ? win_size.width / 1024 : win_size.width / 768;
    y_scale = landscape ? win_size.height / 768 : win_size.height / 1024;

    bg_sprite = placeSprite("Loading_Background.png", 384, 512);

    // Clouds drift across and jump back to where they started, out of sight.
    auto drift = [this](eng::Sprite* cloud, double toX, double toY) {
        // Read before the action moves the cloud, and already in window points, so it must not go
        // through reference() again.
        const eng::Point start = cloud->position();
        cloud->run(eng::forever(eng::sequence(eng::moveTo(12, reference(toX, toY)), eng::hide(),
                                              eng::moveTo(0.1, start), eng::show())));
    };
    cloud1 = placeSprite("Cloud-1.png", 1000, 680);
    drift(cloud1, -200, 680);
    cloud2 = placeSprite("Cloud-2.png", -384, 830);
    drift(cloud2, 850, 830);
    cloud3 = placeSprite("Cloud-3.png", 1000, 950);
    drift(cloud3, -200, 950);

    // Trees stand on their foot and sway; each is set up 100 units higher, then put down in its place.
    auto sway = [this](const char* file, double x, double y, double first, double second) {
        eng::Sprite* tree = placeSprite(file, x, y + 100);
        tree->setAnchor({0.5, 0});
        tree->run(eng::forever(eng::sequence(eng::rotateTo(1, first), eng::rotateTo(1, second))));
        return tree;
    };
    // The middle tree starts with the opposite sign, so it leans against its two neighbours.
    tree1 = sway("Tree-1.png", 252.216034, 108.498505, -2, 2);
    tree2 = sway("Tree-2.png", 396.978241, 135.454239, 2, -2);
    tree3 = sway("Tree-3.png", 528.761841, 133.45752, -2, 2);
    // The coordinates here are the ones that last, so a change to a tree's place has to be made
    // both here and in its sway() call.
    tree1->setPosition(reference(252.216034, 108.498505));
    tree2->setPosition(reference(396.978241, 135.454239));
    tree3->setPosition(reference(528.761841, 133.45752));

    // Birds fly up across the sky, flapping, and come round again from the left.
    auto fly = [this](double x, double y, double time, eng::Point to, eng::Point back) {
        eng::Sprite* bird = placeSprite("Bird-1.png", x, y);
        bird->run(eng::forever(eng::sequence(eng::moveTo(time, reference(to.x, to.y)), eng::hide(),
                                             eng::moveTo(0.1, reference(back.x, back.y)), eng::show())));
        // Runs beside the flight path as a separate endless action, so the wings keep their own
        // rhythm whatever the length of the flight.
        bird->run(eng::forever(eng::flipbook(frames("Bird-", 5), 0.2)));
        return bird;
    };
    // The return point is not the starting point: bird1 sets out from x = -30 but comes back to
    // -210, so from its second round it covers 980 units instead of 800 in the same 5 s.
    bird1 = fly(-30, 650.772095, 5, {770, 940}, {-210, 650});
    bird2 = fly(-120, 700.772095, 5.5, {770, 740}, {-30, 650});
    bird3 = fly(-210, 500.772095, 6, {770, 840}, {-120, 650});

    // The title drops in from above the top edge and rocks.
    title = placeSprite("Loding_Salon_Title.png", 384, 1500);
    // Starts at y = 1500, above the 1024 of the grid, and is in place after 4 s. The rocking runs
    // from the start, since it changes the rotation and not the position.
    title->run(eng::sequence(eng::wait(2), eng::moveTo(2, reference(384, 800))));
    title->run(eng::forever(eng::sequence(eng::rotateTo(1, 5), eng::rotateTo(1, -5))));

    // The badge grows out of nothing after 3 s.
    loading = eng::newSprite(engine(), "Loading-1.png");
    loading->setPosition(reference(384, 480));
    loading->setScale(0);
    add(loading);
    // Ends at the mean of the two factors, so the badge keeps its proportions: factors of 2 and 1
    // give 1.5.
    loading->run(eng::sequence(eng::wait(3), eng::scaleTo(3, (x_scale + y_scale) / 2)));
    loading->run(eng::forever(eng::flipbook(frames("Loading-", 4), 0.5)));

    // The children walk in from both sides.
    boy = placeSprite("boy1.png", 800, 175.552643);
    boy->run(eng::moveTo(2, reference(642.574829, 230.552643)));
    boy->run(eng::forever(eng::flipbook(frames("boy", 10), 0.5)));
    girl = placeSprite("girl1.png", -200, 175.552643);
    girl->run(eng::sequence(eng::wait(2), eng::moveTo(2, reference(135.414459, 230.552643))));
    girl->run(eng::forever(eng::flipbook(frames("girl", 10), 0.5)));

    // The badge is the last to settle, at 6 s, which leaves the finished card about 4 s on show.
    callAfter(10, &Loading_Screen::Replace_scene);

    listenToTouchesLoggingEnds();
    setKeySwitch(true);
    setKeySwitch(true);
    engine().input().setEnabled(true);
    addIdleKeyListener();

    sendProbe();
    startViewScaleAdaptation();
    return true;
}

void Loading_Screen::sendProbe() {
    const std::string& configured = engine().settings().connectivityProbeUrl;
    // The engine drops the reply once this screen is gone or leaving, so it never reaches a dead layer.
    engine().http().get(
        configured.empty() ? std::string(kDefaultProbeUrl) : configured, this,
        [this](eng::Http* client, eng::HttpReply* response) { onHttpRequestCompleted(client, response); });
}

// A null reply and a failed one are treated alike: the polling is left running.
void Loading_Screen::onHttpRequestCompleted(eng::Http*, eng::HttpReply* response) {
    if (!response || !response->ok()) {
        eng::logDebug("No internet connection");
        return;
    }
    eng::logDebug("Internet available");
    // A factor of exactly 1.0 counts as not found yet, so the polling then goes on.
    if (scale_view != 1.0f) endScalePolling();
}

// The float is there only to fit callAfter(). The Main screen is built at this moment, not ahead
// of time.
void Loading_Screen::Replace_scene(float) {
    engine().director().switchTo(MainScreen::createScene(engine()), eng::TransitionKind::ThroughBlack, 1.0);
}
