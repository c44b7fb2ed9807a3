// The Main screen: the title in the chosen or device language, the Play button, the spinning title.
#include <cmath>
#include <string>

#include "app/shared_state.h"
#include "engine/base/log.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "engine/store/store.h"
#include "levels/level_screen.h"
#include "screens/baby_setting_panel.h"
#include "screens/main_screen.h"
#include "tests/support/game_test.h"

namespace {

using gametest::kFrame;

// Angles compared modulo 360, answered in (-180, 180].
double angleBetween(double a, double b) {
    // fmod keeps the sign of its first argument and stays within 360 either way, so one correction
    // is enough. For 5 and 355 the difference is -350, and adding 360 gives 10.
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

class MainScreenTest : public gametest::GameTest {
protected:
    // Boots, stores the language choice and enters a fresh Main screen.
    MainScreen* enterWithStoredLanguage(int stored) {
        // The engine has to be running before its store can be written, and the new Main screen is
        // made after the write so that it finds the value. Switching directly skips the ten
        // seconds of the Loading screen.
        boot();
        // 0 means that no choice is written at all, while -1 is written and tests a value out of
        // range.
        if (stored) engine().store().setInteger("set_language", stored);
        engine().director().switchTo(MainScreen::createScene(engine()));
        // Runs one frame so that the new screen is entered before it is looked up.
        game().step();
        return screen<MainScreen>();
    }
    int soundCount(const std::string& file) const {
        int n = 0;
        for (const auto& f : soundFiles())
            n += f == file;
        return n;
    }
};

// `picture` is the number expected in the title's file name: the stored value when that is 1 to
// 11, otherwise the one for the device language.
struct TitleCase {
    int stored;
    const char* device;
    int picture;
};

class MainScreenTitle : public MainScreenTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(MainScreenTitle, ShowsTheStoredOrDeviceLanguage) {
    const TitleCase c = GetParam();
    // Set before the boot, so the game starts with this device language.
    settings.language = c.device;
    MainScreen* s = enterWithStoredLanguage(c.stored);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->lang_title->fileName(), eng::format("Language_title_%d.png", c.picture));
    EXPECT_EQ(s->lang_title->parent(), s);
    EXPECT_NEAR(s->lang_title->x(), 733, 0.001);
    EXPECT_NEAR(s->lang_title->y(), 581, 0.001);
    // Only one title is shown.
    int titles = 0;
    // Counts the sprites whose file name begins with the title prefix, so a second title left
    // underneath would be found.
    for (eng::Node* child : s->children())
        if (auto* sprite = dynamic_cast<eng::Sprite*>(child))
            titles += sprite->fileName().rfind("Language_title_", 0) == 0;
    EXPECT_EQ(titles, 1);
    const bool chosen = c.stored >= 1 && c.stored <= 11;
    EXPECT_EQ(countLogged("lockopen"), chosen ? 1 : 0);
    // The number logged does not follow the stored value: a stored 6 also gives "ID0", as no
    // language button was pressed in this game.
    EXPECT_EQ(countLogged("ID0"), chosen ? 1 : 0);
}

// "it" and "pt" have no picture of their own here and get number 3, the same as "en". The stored
// values 12 and -1 lie just outside the valid range, so the device language decides.
INSTANTIATE_TEST_SUITE_P(
    Languages, MainScreenTitle,
    ::testing::Values(TitleCase{0, "en", 3}, TitleCase{0, "ar", 1}, TitleCase{0, "zh", 2},
                      TitleCase{0, "fr", 4}, TitleCase{0, "de", 5}, TitleCase{0, "ja", 8},
                      TitleCase{0, "ko", 9}, TitleCase{0, "ru", 10}, TitleCase{0, "es", 11},
                      TitleCase{0, "it", 3}, TitleCase{0, "pt", 3}, TitleCase{1, "fr", 1},
                      TitleCase{6, "en", 6}, TitleCase{7, "de", 7}, TitleCase{11, "en", 11},
                      TitleCase{12, "ar", 1}, TitleCase{12, "en", 3}, TitleCase{-1, "ko", 9}));

TEST_F(MainScreenTest, EntryBuildsTheScreenAndAsksForMoreGames) {
    bootToMainScreen();
    MainScreen* s = screen<MainScreen>();
    ASSERT_NE(s, nullptr);
    // Anchored at the middle of the top edge, which is what keeps that edge in place when the
    // layer is squeezed vertically.
    EXPECT_EQ(s->anchor(), eng::Point(0.5, 1.0));
    ASSERT_NE(Mainscreen_setting, nullptr);
    EXPECT_EQ(Mainscreen_setting->parent(), s);
    EXPECT_NEAR(Mainscreen_setting->x(), -30, 0.001);
    EXPECT_NEAR(Mainscreen_setting->y(), -40, 0.001);
    EXPECT_EQ(Mainscreen_setting->zOrder(), 100);
    EXPECT_EQ(s->lang_menu->zOrder(), 500);
    EXPECT_NEAR(s->lang_menu->x(), 50.542053, 0.001);
    EXPECT_NEAR(s->lang_menu->y(), 710.273621, 0.001);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(s->play_btn[i]->fileName(), eng::format("Main_scren_Play_%d.png", i));
        EXPECT_NEAR(s->play_btn[i]->x(), 860, 0.001);
        EXPECT_NEAR(s->play_btn[i]->y(), 115, 0.001);
    }
    // The pictures are numbered from one, so slot 0 stays null and loops over this array must
    // start at 1.
    EXPECT_EQ(s->play_btn[0], nullptr);
    EXPECT_EQ(s->visible_size, eng::Size(1024, 768));
    EXPECT_EQ(s->centre_x, 512);
    EXPECT_EQ(s->centre_y, 384);
    int moreGames = 0;
    for (const auto& call : activityCalls())
        moreGames += call == "moreGames";
    EXPECT_EQ(moreGames, 1);
}

TEST_F(MainScreenTest, CharacterBlinksAndPlayButtonPulses) {
    MainScreen* s = enterWithStoredLanguage(0);
    const double start = game().time();  // the screen entered in the frame just run; its actions start now
    EXPECT_FALSE(s->character_2->visible());
    game().advanceTo(start + 0.35);
    EXPECT_TRUE(s->play_btn[2]->visible());
    // The scale goes from 1.0 to 0.7 over the first 0.7 s, so at 0.35 s it is halfway, at 0.85.
    EXPECT_NEAR(s->play_btn[3]->scale(), 0.85, 0.3 / 60 + 1e-6);
    game().advanceTo(start + 0.7 + kFrame);
    EXPECT_FALSE(s->play_btn[2]->visible());
    // The next stretch grows by 0.1 in 0.7 s, which is 42 frames at 60 a second, so the tolerance
    // is one frame's change.
    EXPECT_NEAR(s->play_btn[3]->scale(), 0.7, 0.1 / 42 + 1e-6);
    game().advanceTo(start + 1.4 + kFrame);
    EXPECT_TRUE(s->play_btn[2]->visible());
    EXPECT_NEAR(s->play_btn[3]->scale(), 0.8, 0.1 / 42 + 1e-6);
    EXPECT_FALSE(s->character_2->visible());
    // The second character picture shows from about 1.5 s to 2.0 s; the extra frame in these times
    // puts each check just after the change.
    game().advanceTo(start + 1.5 + kFrame);
    EXPECT_TRUE(s->character_2->visible());
    game().advanceTo(start + 2.0 + kFrame);
    EXPECT_FALSE(s->character_2->visible());
}

TEST_F(MainScreenTest, PlayOpensTheLevelScreenEvenUnderTheTitle) {
    bootToMainScreen();
    MainScreen* s = screen<MainScreen>();
    // The title laid over the Play button: the Play test comes first.
    s->lang_title->setPosition(860, 115);
    game().tap(860, 115);
    game().step(2);
    EXPECT_EQ(soundCount("play_btn.mp3"), 1);
    // The title lies under the same touch and would play this sound if it were tested as well.
    EXPECT_EQ(soundCount("Tap.mp3.mp3"), 0);
    EXPECT_EQ(engine().director().transitionKind(), eng::TransitionKind::ShrinkToCentre);
    // The new scene is already the current one while the shrinking transition still runs; a second
    // later that is over.
    EXPECT_EQ(sceneName(), "LevelScreen");
    game().advance(1.0);
    EXPECT_FALSE(engine().director().inTransition());
}

TEST_F(MainScreenTest, TouchesFollowTheSqueezedLayer) {
    // A factor known before the screen is built: the layer is squeezed at once, its top edge kept.
    boot();
    // Must be set before createScene(), because this test is about a layer that is squeezed from
    // the start.
    scale_view = 0.75f;
    engine().director().switchTo(MainScreen::createScene(engine()));
    game().step(5);
    MainScreen* s = screen<MainScreen>();
    // 0.75 is exact in binary, so plain equality works here.
    ASSERT_EQ(s->scaleY(), 0.75);
    // The Play button's centre now shows at y = 768 - (768 - 115) x 0.75.
    game().tap(860, 768 - 653 * 0.75);
    // The tap lands at y = 278.25. Undoing the squeeze from the top edge gives 768 - (768 -
    // 278.25) / 0.75 = 115, the button's own height in the layer.
    game().step(2);
    EXPECT_NEAR(s->touch_point.x, 860, 0.001);
    EXPECT_NEAR(s->touch_point.y, 115, 0.001);
    EXPECT_EQ(soundCount("play_btn.mp3"), 1);
}

// The spin and the wobble both act on the title's rotation. 365 degrees is five more than a full
// turn, so the range check at the end of each round shows that no offset stays behind, and the
// second round repeats this after an earlier spin.
TEST_F(MainScreenTest, TitleTurns365DegreesPerTapWhileItKeepsWobbling) {
    bootToMainScreen();
    MainScreen* s = screen<MainScreen>();
    eng::Sprite* title = s->lang_title;
    for (int tapNo = 1; tapNo <= 2; ++tapNo) {
        // The press and the release are sent separately so that the angle can be read in between,
        // before the spin has moved the title.
        game().down(733, 581);
        game().step();  // the touch begins and the spin is run
        const double before = title->rotation();
        game().up(733, 581);
        // Half a second gives 182.5 degrees, half of 365, so the full spin takes one second.
        game().advance(0.5);
        EXPECT_EQ(soundCount("Tap.mp3.mp3"), tapNo);
        // Half way round and a little more; the wobble moves it by at most a few tenths meanwhile.
        EXPECT_NEAR(angleBetween(title->rotation(), before + 182.5), 0, 0.5);
        // The wobble swings the scale between 0.68 and 0.7; the tiny margin is for rounding.
        EXPECT_LE(title->scale(), 0.7 + 1e-9);
        EXPECT_GE(title->scale(), 0.68 - 1e-9);
        const double scaleMid = title->scale();
        game().advance(0.2);
        EXPECT_NE(title->scale(), scaleMid);  // still wobbling during the spin
        // With the 0.7 s already run, this goes well past the end of the one second spin.
        game().advance(1.0);
        // The spin is over; the wobble goes on swinging between 0 and -3 degrees.
        double lowest = 0, highest = -3;
        // The extremes start at the opposite ends, lowest at 0 and highest at -3, so the readings
        // themselves have to carry them across the range.
        for (int f = 0; f < 60; ++f) {
            game().step();
            const double r = angleBetween(title->rotation(), 0);
            lowest = std::min(lowest, r);
            highest = std::max(highest, r);
        }
        EXPECT_NEAR(lowest, -3, 0.2);
        EXPECT_NEAR(highest, 0, 0.2);
    }
    EXPECT_EQ(sceneName(), "MainScreen");
}

TEST_F(MainScreenTest, TouchEndAndCancelAreLoggedAndBackOpensExitDialog) {
    bootToMainScreen();
    game().tap(400, 300);
    game().step(2);
    EXPECT_EQ(countLogged("X=400 y=300"), 1);
    // (400, 300) is an empty spot: the end of the touch is logged but no sound plays.
    EXPECT_TRUE(soundFiles().empty());
    game().down(400, 300);
    // The cancel takes the place of the release, so this touch ends along the other path.
    game().cancel();
    game().step(2);
    EXPECT_EQ(countLogged("touch cancelled"), 1);
    game().back();
    game().step();
    int dialogs = 0;
    for (const auto& call : activityCalls())
        dialogs += call == "extiDialog";
    EXPECT_EQ(dialogs, 1);
    // The Loading screen logs this line for the back key; the Main screen opens the dialog without
    // it.
    EXPECT_EQ(countLogged("You pressed back button"), 0);
}

}  // namespace
