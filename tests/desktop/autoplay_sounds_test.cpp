// The sounds of the frying and the serving, heard in the autoplay at the frames that show what they go
// with: the sizzle from the frame the oil starts bubbling until the frame it is taken away (or the stage
// is left), a plop in the frame a puri reaches the oil, a puff in the frame it turns into the puffed puri,
// the pour in the frame the spoon starts pouring, a crunch as a girl's mouth first opens on her puri and
// a "mmm" as it opens the second time; and the tune from the first Main screen on.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/autoplay.h"
#include "desktop/script.h"
#include "engine/base/event_record.h"
#include "engine/driver/headless_driver.h"
#include "engine/engine.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "stages/cooking/cooking_view.h"
#include "stages/serving/dress_up.h"

namespace fs = std::filesystem;

namespace {

struct Heard {
    double t;
    std::string what;
    bool operator==(const Heard&) const = default;
    bool operator<(const Heard& o) const { return t != o.t ? t < o.t : what < o.what; }
};

std::ostream& operator<<(std::ostream& out, const Heard& h) {
    return out << h.what << " at " << h.t;
}

class AutoplaySounds : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "panipuri-autoplay-sounds-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::string error;
        ASSERT_TRUE(desktop::prepareAutoplayStore(dir_, error)) << error;
        eng::Settings settings;
        settings.dataDir = dir_;
        settings.fixedClock = true;
        auto engine = std::make_unique<eng::Engine>(settings);
        engine->setStderrPriority(100);
        driver_ = std::make_unique<eng::Driver>(std::move(engine));
    }
    void TearDown() override {
        driver_.reset();
        fs::remove_all(dir_);
    }
    eng::Engine& engine() const { return driver_->engine(); }
    double now() const { return engine().director().runTime(); }
    eng::Node* layerOf(eng::Scene* scene) {
        return scene && !scene->children().empty() ? scene->children().front() : nullptr;
    }
    // The sounds and audio calls recorded, of the given names.
    std::vector<Heard> recorded(const std::vector<std::string>& names) const {
        std::vector<Heard> out;
        for (const eng::RecordedEvent& e : driver_->events()) {
            const bool sound = e.kind == eng::EventKind::Sound, call = e.kind == eng::EventKind::Audio;
            if (!sound && !call) continue;
            for (const std::string& n : names)
                if (e.text == n) out.push_back({e.t, n});
        }
        return out;
    }

    std::string dir_;
    std::unique_ptr<eng::Driver> driver_;
    const desktop::Script script_ = desktop::autoplayScript();
};

// Watches the running stage every frame and notes what it shows, as the sound it should be heard with.
class Watcher {
public:
    void look(eng::Node* layer, double t) {
        if (auto* c = dynamic_cast<cooking_view*>(layer)) lookAtCooking(*c, t);
        if (auto* d = dynamic_cast<dress_up*>(layer)) lookAtServing(*d, t);
    }
    std::vector<Heard> seen;
    unsigned sizzleId = 0, stoppedSizzle = 0;

private:
    void lookAtCooking(cooking_view& c, double t) {
        const bool bubbling = c.boiling_particle && c.boiling_particle->position().x < 10000;
        if (bubbling && !bubbling_) {
            seen.push_back({t, "boiling1.mp3"});
            sizzleId = c.sizzle_sound;
        }
        if (!bubbling && bubbling_) {
            seen.push_back({t, "stop-effect"});
            stoppedSizzle = c.sizzle_sound == 0 ? sizzleId : 0;
        }
        bubbling_ = bubbling;
        for (int k = 1; k <= 4; ++k) {
            const eng::Sprite* puri = c.rolled_puris[k];
            const bool inOil =
                std::abs(puri->position().x - 486) < 1e-3 && std::abs(puri->position().y - 287) < 1e-3;
            if (inOil && !inOil_[k]) seen.push_back({t, "puri_plop.mp3"});
            inOil_[k] = inOil;
            const bool puffed = puri->fileName() == "empty_puri.png";
            if (puffed && !puffed_[k]) seen.push_back({t, "puri_puff.mp3"});
            puffed_[k] = puffed;
        }
    }
    void lookAtServing(dress_up& d, double t) {
        const bool pouring = d.spatula_sprite->fileName() == "spatula_anim_1.png";
        if (pouring && !pouring_) seen.push_back({t, "pani_pour.mp3"});
        pouring_ = pouring;
        for (int girl = 0; girl < 2; ++girl) {
            const bool open = (girl == 0 ? d.girl1_parts : d.girl2_parts)[5]->visible();
            if (open && !open_[girl]) {
                seen.push_back({t, bites_[girl] % 2 == 0 ? "puri_crunch.mp3" : "girl_mmm.mp3"});
                ++bites_[girl];
            }
            open_[girl] = open;
        }
    }
    bool bubbling_ = false, pouring_ = false;
    bool inOil_[5] = {}, puffed_[5] = {}, open_[2] = {};
    int bites_[2] = {};
};

const std::vector<std::string> kMomentSounds = {"boiling1.mp3",  "stop-effect",   "puri_plop.mp3",
                                                "puri_puff.mp3", "pani_pour.mp3", "puri_crunch.mp3",
                                                "girl_mmm.mp3"};

TEST_F(AutoplaySounds, EachSoundOfTheFryingAndTheServingFallsInTheFrameOfItsMoment) {
    Watcher watcher;
    desktop::RunHooks hooks;
    hooks.afterFrame = [&] { watcher.look(layerOf(engine().director().currentScene()), now()); };
    desktop::runScript(*driver_, script_, 1e9, hooks);

    // Recorded in the frame it was seen (t is the frame's time, so the same frame is the same t).
    std::vector<Heard> heard = recorded(kMomentSounds);
    std::sort(heard.begin(), heard.end());
    std::sort(watcher.seen.begin(), watcher.seen.end());
    EXPECT_EQ(heard, watcher.seen);
    std::map<std::string, int> count;
    for (const Heard& h : heard)
        ++count[h.what];
    EXPECT_EQ(count, (std::map<std::string, int>{{"boiling1.mp3", 1},
                                                 {"stop-effect", 1},
                                                 {"puri_plop.mp3", 4},
                                                 {"puri_puff.mp3", 4},
                                                 {"pani_pour.mp3", 4},
                                                 {"puri_crunch.mp3", 4},
                                                 {"girl_mmm.mp3", 4}}));
    // The sizzle stopped is the sizzle that was started.
    EXPECT_NE(watcher.sizzleId, 0u);
    EXPECT_EQ(watcher.stoppedSizzle, watcher.sizzleId);
    for (const eng::RecordedEvent& e : driver_->events())
        if (e.kind == eng::EventKind::Audio && e.text == "stop-effect") {
            EXPECT_EQ(e.value, watcher.sizzleId);
        }

    // The tune starts with the first Main screen, at the volume its settings panel set just before.
    double mainScreen = -1;
    for (const eng::RecordedEvent& e : driver_->events())
        if (e.kind == eng::EventKind::Scene && e.text == "MainScreen" && mainScreen < 0) mainScreen = e.t;
    const std::vector<Heard> music = recorded({"music-volume", "play-music"});
    ASSERT_GE(music.size(), 2u);
    EXPECT_EQ(music[0], (Heard{mainScreen, "music-volume"}));
    EXPECT_EQ(music[1], (Heard{mainScreen, "play-music"}));
}

// Leaving the stage while the oil bubbles (the back key) stops the sizzle in the frame the stage goes.
TEST_F(AutoplaySounds, LeavingTheStageWhileTheOilBubblesStopsTheSizzleWithIt) {
    // Where the autoplay starts the sizzle: from a first game, played through.
    double sizzle = -1;
    {
        desktop::runScript(*driver_, script_, 1e9);
        for (const Heard& h : recorded({"boiling1.mp3"}))
            sizzle = h.t;
        ASSERT_GT(sizzle, 0);
        TearDown();
        SetUp();
    }
    // A second game of the same autoplay, up to a tenth of a second after the oil starts bubbling: the
    // player leaves with the back key instead of taking a puri.
    desktop::runScript(*driver_, script_, sizzle + 0.1);
    auto* cooking = dynamic_cast<cooking_view*>(layerOf(engine().director().currentScene()));
    ASSERT_NE(cooking, nullptr);
    const unsigned id = cooking->sizzle_sound;
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(recorded({"stop-effect"}).empty());
    driver_->back();
    driver_->step();
    ASSERT_TRUE(engine().director().inTransition());
    double gone = -1;
    for (int frame = 0; frame < 120 && gone < 0; ++frame) {
        driver_->step();
        if (!engine().director().inTransition()) gone = now();
    }
    // The stage's scene goes at the end of the 1 s fade, and the sizzle with it, in that frame.
    EXPECT_EQ(recorded({"stop-effect"}), (std::vector<Heard>{{gone, "stop-effect"}}));
    for (const eng::RecordedEvent& e : driver_->events())
        if (e.kind == eng::EventKind::Audio && e.text == "stop-effect") {
            EXPECT_EQ(e.value, id);
        }
}

}  // namespace
