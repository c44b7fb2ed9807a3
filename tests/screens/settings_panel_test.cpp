// The two settings panels: fanning out and folding back, the one-second lock after a tap, the pulses,
// the sound switch and the in-stage way back to the Level screen.
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "engine/audio/audio.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "levels/level_screen.h"
#include "screens/baby_setting_panel.h"
#include "screens/setting_playarea.h"
#include "tests/support/game_test.h"

namespace {

using gametest::kFrame;

// The panel as the tests see it, whichever class it is.
struct PanelView {
    eng::Layer* layer = nullptr;
    // Indexed by button tag, 1 to 5, as is menus below. Both point into the panel's own arrays, so
    // a view is usable only as long as its panel lives.
    eng::ImageButton** buttons = nullptr;
    eng::ButtonRow** menus = nullptr;
    // A pointer rather than a copy, so a test reads the state as it is after each tap.
    const bool* is_open = nullptr;
};

// The two panel classes are matched by member names alone: whatever is passed here must have
// buttons, button_menus and is_open.
template <class P>
PanelView viewOf(P* panel) {
    return {panel, panel->buttons, panel->button_menus, &panel->is_open};
}

// Where the panels stand on the Main screen: the settings button at (70, 60).
constexpr eng::Point kPanelAt{-30, -40};
// The button menus stand at (100, 100) inside the panel, so with the panel at (-30, -40) the
// settings button is at (-30 + 100, -40 + 100) = (70, 60).
constexpr double kSettingsX = 70, kSettingsY = 60;

class PanelTest : public gametest::GameTest {
protected:
    // Shows a new panel on a scene of its own, the way a screen places it.
    template <class P>
    P* addPanel(eng::Point at = kPanelAt, int direction = kFanRight) {
        eng::Scene* scene = eng::newScene(engine());
        P* panel = P::create(engine());
        panel->setPosition(at);
        scene->add(panel, 100);
        // The direction is a shared global, not an argument of create(), and must be set before
        // the panel is tapped. It is written for Setting_Playarea alone; for the other class the
        // direction argument has no effect.
        if constexpr (std::is_same_v<P, Setting_Playarea>) setting_panel_open_mode = direction;
        engine().director().switchTo(scene);
        game().step();
        return panel;
    }
    PanelView show(bool baby, int direction = kFanRight) {
        boot();
        if (baby) return viewOf(addPanel<Baby_setting_panel>(kPanelAt, direction));
        return viewOf(addPanel<Setting_Playarea>(kPanelAt, direction));
    }
    // Two frames are stepped because the press and the release of a tap arrive in separate frames.
    // Times noted after this call therefore start at the end of the second frame.
    void tapNow(double x, double y) {
        game().tap(x, y);
        game().step(2);
    }
    // Taps the settings button and waits until the fan-out has settled and the panel takes taps again.
    void fanOut(double x = kSettingsX, double y = kSettingsY) {
        tapNow(x, y);
        // The last button is home 0.5 + 0.2 x 4 = 1.3 s after the tap, and the lock lasts one
        // second, so 1.4 s covers both.
        game().advance(1.4);
    }
    int calls(const std::string& method) const {
        int n = 0;
        for (const auto& c : activityCalls())
            n += c == method;
        return n;
    }
    // Counts recorded plays whatever their volume, so clicks made while the sound is off are
    // included.
    int taps() const {
        int n = 0;
        for (const auto& f : soundFiles())
            n += f == "Tap.mp3";
        return n;
    }
};

// The parameter picks the class: true for Baby_setting_panel, false for Setting_Playarea.
class BothPanels : public PanelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BothPanels, BuildsFiveButtonsOnOnePointWithTheSettingsButtonOnTop) {
    const bool baby = GetParam();
    PanelView p = show(baby);
    // Tags in the order the menus were added. As all menus share z-order 100, this order decides
    // what is drawn on top, and the settings button has to come last to cover the other four.
    const std::vector<int> order = baby ? std::vector<int>{2, 3, 5, 4, 1} : std::vector<int>{2, 3, 4, 5, 1};
    std::vector<int> added;
    for (eng::Node* child : p.layer->children()) {
        auto* menu = dynamic_cast<eng::ButtonRow*>(child);
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->children().size(), 1u);
        added.push_back(menu->children().front()->tag());
        EXPECT_EQ(menu->zOrder(), 100);
        EXPECT_EQ(menu->position(), eng::Point(100, 100));
    }
    EXPECT_EQ(added, order);
    const char* second = baby ? "Setting_Rate-Us.png" : "Setting_Menu.png";
    const std::vector<std::string> pictures = {
        "", "Setting_Setting.png", second, "Setting_Sound-On.png", "Setting_More.png", "Setting_Share.png"};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(p.buttons[k]->tag(), k);
        EXPECT_EQ(p.buttons[k]->parent(), p.menus[k]);
        EXPECT_DOUBLE_EQ(p.buttons[k]->scaleX(), 1.0);
        EXPECT_EQ(p.buttons[k]->normalSprite()->fileName(), pictures[k]);
        EXPECT_EQ(p.buttons[k]->pressedSprite()->fileName(), pictures[k]);
    }
    EXPECT_FALSE(*p.is_open);
    EXPECT_TRUE(p.layer->touchSwitch());
    EXPECT_FLOAT_EQ(engine().audio().musicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(engine().audio().effectVolume(), 1.0f);
    if (!baby) {
        // The mode was set before the scene was entered, so this shows that entering left it
        // alone.
        EXPECT_EQ(setting_panel_open_mode, kFanRight);
    }
}

TEST_P(BothPanels, FansOutAndFoldsBackExactlyOntoTheSettingsButton) {
    PanelView p = show(GetParam());
    tapNow(kSettingsX, kSettingsY);
    const double tapped = game().time();
    EXPECT_TRUE(*p.is_open);
    // Each button arrives 100 points further on and 0.2 s later than the one before; the back-out easing
    // overshoots on the way, so note the last frame each one was not yet home.
    double settled[6] = {};
    // Runs past the last arrival at 1.3 s and past the one-second lock, so the folding tap further
    // down is accepted.
    while (game().time() - tapped < 1.5) {
        game().step();
        for (int k = 1; k <= 5; ++k) {
            const eng::Point at = p.menus[k]->position();
            // Home for button k is 100 + 100 x (k - 1), for example x = 300 for button 3, with y
            // unchanged. One frame is added to the last time a button was off its place, which
            // gives the first frame it was home.
            if (std::abs(at.x - (100 + 100.0 * (k - 1))) > 0.001 || std::abs(at.y - 100) > 0.001)
                settled[k] = game().time() - tapped + kFrame;
        }
    }
    // Expected arrivals are 0.7, 0.9, 1.1 and 1.3 s for buttons 2 to 5. Button 1 never leaves its
    // place, so its entry stays 0.
    for (int k = 2; k <= 5; ++k)
        EXPECT_NEAR(settled[k], 0.5 + 0.2 * (k - 1), kFrame) << k;
    EXPECT_EQ(settled[1], 0);

    tapNow(kSettingsX, kSettingsY);
    EXPECT_FALSE(*p.is_open);
    game().advance(1.4);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_NEAR(p.menus[k]->x(), 100, 0.001) << k;
        EXPECT_NEAR(p.menus[k]->y(), 100, 0.001) << k;
    }
    EXPECT_EQ(taps(), 2);
}

TEST_P(BothPanels, FoldingBackWhileButtonsStillMoveOutBringsThemHome) {
    PanelView p = show(GetParam());
    tapNow(kSettingsX, kSettingsY);
    const double opened = game().time();
    // The first frame the panel takes taps again: buttons 4 and 5 are still on their way.
    while (!p.menus[1]->enabled())
        game().step();
    // The lock ends about 1.0 s after the tap. Button 3 arrived at 0.9 s and has no action left,
    // while buttons 4 and 5 are due at 1.1 and 1.3 s.
    EXPECT_GT(p.menus[4]->actionCount(), 0u);
    EXPECT_GT(p.menus[5]->actionCount(), 0u);
    EXPECT_EQ(p.menus[3]->actionCount(), 0u);
    tapNow(kSettingsX, kSettingsY);
    // The tap just made took two frames itself, and the end of the lock may be off by one more,
    // hence three frames of tolerance.
    EXPECT_NEAR(game().time() - opened, 1.0, 3 * kFrame);
    EXPECT_FALSE(*p.is_open);
    game().advance(1.5);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_NEAR(p.menus[k]->x(), 100, 0.001) << k;
        EXPECT_NEAR(p.menus[k]->y(), 100, 0.001) << k;
    }
}

TEST_P(BothPanels, EveryButtonReactsOnceToTwoTapsWithinASecond) {
    const bool baby = GetParam();
    for (int tag = 1; tag <= 5; ++tag) {
        // Each tag gets a freshly booted game; the reset at the end of the loop drops the old one.
        PanelView p = show(baby);
        if (tag != 1) fanOut();
        const int tapsBefore = taps();
        const eng::Point at =
            tag == 1 ? eng::Point(kSettingsX, kSettingsY) : eng::Point(kSettingsX + 100 * (tag - 1), 60);
        tapNow(at.x, at.y);
        const bool musicAfterFirst = is_music_on;
        // Calls to getScaleLevel are subtracted here and in the later comparison, so they cannot
        // pass for a reaction to a tap.
        const size_t callsAfterFirst = activityCalls().size() - calls("getScaleLevel");
        const int tapsAfterFirst = taps();
        game().advance(0.3);
        // Another button of the same panel is locked as well.
        tapNow(at.x, at.y);
        tapNow(kSettingsX, kSettingsY);
        EXPECT_EQ(taps(), tapsAfterFirst) << tag;
        EXPECT_GT(tapsAfterFirst, tapsBefore) << tag;
        EXPECT_EQ(is_music_on, musicAfterFirst) << tag;
        EXPECT_EQ(activityCalls().size() - calls("getScaleLevel"), callsAfterFirst) << tag;
        // Had either of the two later taps been accepted, the panel would have started to fold
        // back.
        if (tag == 1) {
            EXPECT_TRUE(*p.is_open);
        }
        // A second later the panel reacts again (the in-stage back button has left by then).
        game().advance(1.0);
        tapNow(at.x, at.y);
        // Button 2 of Setting_Playarea leads to the Level screen after half a second, so no
        // further click can be expected from the panel there.
        if (baby || tag != 2) {
            EXPECT_GT(taps(), tapsAfterFirst) << tag;
        }
        driver_.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, BothPanels, ::testing::Bool(), [](const auto& info) {
    return info.param ? "Baby_setting_panel" : "Setting_Playarea";
});

// Setting_Playarea alone is tested here, as addPanel applies a direction to no other class.
class PanelDirections : public PanelTest, public ::testing::WithParamInterface<int> {};

TEST_P(PanelDirections, InStagePanelFansOutTheWayTheStageSays) {
    const int direction = GetParam();
    PanelView p = show(false, direction);
    fanOut();
    // Offset between neighbouring buttons, indexed by direction: 1 down, 2 up, 3 right, 4 left;
    // entry 0 is a filler. With direction 4, button 5 ends at x = 100 - 100 x 4 = -300.
    const eng::Point step[5] = {{}, {0, -100}, {0, 100}, {100, 0}, {-100, 0}};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_NEAR(p.menus[k]->x(), 100 + step[direction].x * (k - 1), 0.001) << k;
        EXPECT_NEAR(p.menus[k]->y(), 100 + step[direction].y * (k - 1), 0.001) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, PanelDirections, ::testing::Values(1, 2, 3, 4));

// What each button does and the pulse it plays: (time after the tap, scale).
struct ButtonCase {
    bool baby;
    int tag;
    // How many Tap.mp3 plays one tap must add; button 5 of Baby_setting_panel adds two.
    int tapSounds;
    const char* method;  // the activity method called, or null
    const char* line;    // the debug line written, or null
    std::vector<std::pair<double, double>> pulse;
};

// The pulses are sampled at these times and nowhere between. The first two lists differ only at
// 0.6 s, where the first one overshoots to 1.2 before settling.
const std::vector<std::pair<double, double>> kPulse1 = {{0.3, 0.5}, {0.6, 1.2}, {0.8, 1.0}};
const std::vector<std::pair<double, double>> kPulse2 = {{0.3, 0.5}, {0.6, 1.0}, {0.8, 1.0}};
const std::vector<std::pair<double, double>> kPulse3 = {{0.2, 0.9}, {0.4, 1.0}};
const std::vector<std::pair<double, double>> kPulse4 = {{0.2, 0.5}, {0.4, 1.0}};

class PanelButtons : public PanelTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PanelButtons, ActAndPulse) {
    const ButtonCase& c = GetParam();
    PanelView p = show(c.baby);
    fanOut();
    const int tapsBefore = taps();
    tapNow(kSettingsX + 100 * (c.tag - 1), kSettingsY);
    const double tapped = game().time();
    EXPECT_EQ(taps() - tapsBefore, c.tapSounds);
    if (c.method) {
        // Counted since boot, so this also shows that neither building the panel nor fanning it
        // out called the method.
        EXPECT_EQ(calls(c.method), 1);
    }
    if (c.line) {
        EXPECT_EQ(countLogged(c.line), 1);
    }
    for (const auto& [t, scale] : c.pulse) {
        // Times are absolute from the tap, so the steps do not add up errors. For button 2 of
        // Setting_Playarea the list must end before 0.5 s, when the scene changes; its last sample
        // is at 0.4 s.
        game().advanceTo(tapped + t);
        EXPECT_NEAR(p.buttons[c.tag]->scaleX(), scale, 0.001) << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, PanelButtons,
                         ::testing::Values(ButtonCase{true, 2, 1, "rateUs", "RATE US", kPulse1},
                                           ButtonCase{true, 3, 1, nullptr, nullptr, kPulse1},
                                           ButtonCase{true, 4, 1, "MORE_GAME_BUTTON", "More_games", kPulse1},
                                           ButtonCase{true, 5, 2, "shareApp", nullptr, kPulse4},
                                           ButtonCase{false, 2, 1, nullptr, nullptr, kPulse3},
                                           ButtonCase{false, 3, 1, nullptr, nullptr, kPulse3},
                                           ButtonCase{false, 4, 1, "MORE_GAME_BUTTON", "More_games", kPulse2},
                                           ButtonCase{false, 5, 1, "shareApp", nullptr, kPulse4}));

// ---- sound ----------------------------------------------------------------------------------------------

TEST_F(PanelTest, SoundOffSilencesEveryScreenAndANewPanelShowsIt) {
    boot();
    auto* panel = addPanel<Baby_setting_panel>();
    fanOut();
    tapNow(kSettingsX + 200, kSettingsY);
    EXPECT_FALSE(is_music_on);
    EXPECT_EQ(panel->buttons[3]->normalSprite()->fileName(), "Setting_Sound-Off.png");
    EXPECT_EQ(panel->buttons[3]->pressedSprite()->fileName(), "Setting_Sound-Off.png");
    auto* audio = (&engine().audio());
    EXPECT_FLOAT_EQ(audio->effectVolume(), 0);
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0);
    // The click of that tap itself was still heard.
    EXPECT_EQ(sounds().back().volume, 1.0);

    // Another screen: its sounds are silent too.
    const size_t before = sounds().size();
    // Stage 2 has to be unlocked: one page turn leads to it, and pressing it must open it to give
    // the second sound.
    engine().store().setInteger("panipuri_level", 2);
    engine().director().switchTo(LevelScreen::createScene(engine()));
    game().step(2);
    tapNow(956, 75);
    game().advance(1.0);
    tapNow(670, 382);
    ASSERT_EQ(sounds().size(), before + 2);
    EXPECT_EQ(sounds()[before].file, "Tap.mp3");
    EXPECT_EQ(sounds()[before + 1].file, "Particle_sound.mp3");
    for (size_t i = before; i < sounds().size(); ++i)
        EXPECT_EQ(sounds()[i].volume, 0);

    // The stage's new panel shows the sound off and keeps the volumes down.
    game().advance(1.1);
    auto* stagePanel = addPanel<Setting_Playarea>({794, 0}, kFanLeft);
    EXPECT_EQ(stagePanel->buttons[3]->normalSprite()->fileName(), "Setting_Sound-Off.png");
    EXPECT_FLOAT_EQ(audio->effectVolume(), 0);
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0);
}

TEST_F(PanelTest, SoundOnClicksAgainOnceTheVolumesAreUp) {
    boot();
    // Cleared before the panel is built, because a new panel takes its picture and the volumes
    // from this flag.
    is_music_on = false;
    auto* panel = addPanel<Setting_Playarea>({851, 580}, kFanDown);
    fanOut(951, 680);
    const size_t before = sounds().size();
    tapNow(951, 680 - 200);
    EXPECT_TRUE(is_music_on);
    EXPECT_EQ(panel->buttons[3]->normalSprite()->fileName(), "Setting_Sound-On.png");
    // The first click is played while the volume is still 0, the second once the volumes are back
    // up. Raising them earlier would make both audible.
    ASSERT_EQ(sounds().size(), before + 2);
    EXPECT_EQ(sounds()[before].file, "Tap.mp3");
    EXPECT_EQ(sounds()[before].volume, 0);
    EXPECT_EQ(sounds()[before + 1].file, "Tap.mp3");
    EXPECT_EQ(sounds()[before + 1].volume, 1.0);
    EXPECT_FLOAT_EQ(engine().audio().musicVolume(), 0.3f);
}

// ---- the way back from a stage ------------------------------------------------------------------------

TEST_F(PanelTest, InStageBackButtonLeavesHalfASecondLaterThroughARadialWipe) {
    boot();
    addPanel<Setting_Playarea>({-50, 620}, kFanRight);
    fanOut(50, 720);
    const size_t writes = storeWrites().size();
    // The panel at (-50, 620) puts the settings button at (50, 720), so button 2 is 100 further
    // right.
    tapNow(150, 720);
    const double tapped = game().time();
    EXPECT_EQ(sceneName(), "Setting_Playarea");
    while (sceneName() != "LevelScreen" && game().time() - tapped < 2)
        game().step();
    // The scene name changes as the wipe begins, so the half-second delay and the 0.3 s wipe are
    // measured apart.
    EXPECT_NEAR(game().time() - tapped, 0.5, kFrame);
    EXPECT_EQ(engine().director().transitionKind(), eng::TransitionKind::ClockWipe);
    const double entered = game().time();
    while (engine().director().inTransition() && game().time() - entered < 2)
        game().step();
    EXPECT_NEAR(game().time() - entered, 0.3, kFrame);
    // Going back this way must not count as winning the stage: nothing is stored.
    EXPECT_EQ(storeWrites().size(), writes);
    EXPECT_EQ(panipuri_levels, 0);
}

}  // namespace
