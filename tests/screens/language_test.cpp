// The language popup: choosing a language, the backdrop, the close button and the way back to the Main
// screen.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "engine/base/log.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "engine/store/store.h"
#include "screens/language_selection.h"
#include "screens/main_screen.h"
#include "tests/support/game_test.h"

namespace {

using gametest::kFrame;

// main_screen_test.cpp expects lang_menu at this same point, so if the button moves, both places
// have to change.
constexpr double kLangButtonX = 50.542053, kLangButtonY = 710.273621;

// The tests share one clock: openPopup() notes the game time in `opened`, and later taps are given
// as offsets from it, because the popup shows its buttons by elapsed time.
class LanguageTest : public gametest::GameTest {
protected:
    // On the Main screen, presses the language button; answers the new popup.
    LanguageSelection* openPopup() {
        game().tap(kLangButtonX, kLangButtonY);
        game().step(2);
        // Taken after the two frames that follow the tap, so `opened + 1.0` means one second after
        // those frames, not after the tap.
        opened = game().time();
        return newestPopup();
    }
    // A closed popup stays among the children, so the last one in child order is the one just
    // opened. Answers null when there is none.
    LanguageSelection* newestPopup() const { return popups().empty() ? nullptr : popups().back(); }
    // Walks the Main screen's children and keeps those that cast to the popup type. Closed popups
    // are included, and the list is empty when the current screen is not a MainScreen.
    std::vector<LanguageSelection*> popups() const {
        std::vector<LanguageSelection*> out;
        if (MainScreen* s = screen<MainScreen>())
            for (eng::Node* child : s->children())
                if (auto* p = dynamic_cast<LanguageSelection*>(child)) out.push_back(p);
        return out;
    }
    // Counts exact matches, so "Tap.mp3" does not pick up the separate sound "Tap.mp3.mp3".
    int count(const std::vector<std::string>& v, const std::string& what) const {
        int n = 0;
        for (const auto& s : v)
            n += s == what;
        return n;
    }
    // `t` is an absolute game time, not a delay. The two frames run afterwards let the tap take
    // effect before the caller checks anything, so the clock ends up past `t`.
    void tapAt(double t, double x, double y) {
        game().advanceTo(t);
        game().tap(x, y);
        game().step(2);
    }
    // Stays 0 until openPopup() runs, so a test must call that before it builds times from this
    // value.
    double opened = 0;
};

TEST_F(LanguageTest, LanguageButtonOpensThePopupOverTheScreen) {
    bootToMainScreen();
    LanguageSelection* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->zOrder(), 5000);
    // Comparing the whole list also shows that no other sound has played since the start.
    EXPECT_EQ(soundFiles(), std::vector<std::string>{"Tap.mp3"});
    EXPECT_EQ(popup->backdrop_item->tag(), 1000);
    EXPECT_EQ(popup->close_item->tag(), 420);
    EXPECT_FALSE(popup->close_menu->visible());
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(popup->lang_items[i]->tag(), i);
        EXPECT_FALSE(popup->lang_items[i]->visible());
    }
    // The array has a slot beyond the eleven languages, and it has to stay null.
    EXPECT_EQ(popup->lang_items[11], nullptr);
    // The grid, row by row from the top left.
    EXPECT_EQ(popup->lang_menus[0]->position(), eng::Point(310, 650));
    EXPECT_EQ(popup->lang_menus[5]->position(), eng::Point(710, 510));
    EXPECT_EQ(popup->lang_menus[7]->position(), eng::Point(510, 340));
    EXPECT_EQ(popup->lang_menus[10]->position(), eng::Point(510, 180));
    // The panel slides in over 1 s; the close button flies in over the same second.
    eng::Node* panel = nullptr;
    // The panel is found by its picture's file name among the backdrop's children.
    for (eng::Node* child : popup->backdrop_item->children())
        if (auto* sprite = dynamic_cast<eng::Sprite*>(child); sprite && sprite->fileName() == "popup.png")
            panel = sprite;
    ASSERT_NE(panel, nullptr);
    // The slide begins 500 points left of the centre, at x = 12, and ends at 512.
    EXPECT_NEAR(panel->x(), 512 - 500, 0.001);
    game().advanceTo(opened + 1.0);
    EXPECT_NEAR(panel->x(), 512, 0.001);
    EXPECT_NEAR(panel->y(), 384, 0.001);
    EXPECT_NEAR(popup->close_menu->x(), 815, 0.001);
    EXPECT_NEAR(popup->close_menu->y(), 725, 0.001);
}

// `button` counts from zero; x and y are the place of that button's menu in the grid, for example
// button 10 at (510, 180).
struct Choice {
    int button;
    double x, y;
};

class LanguageChoice : public LanguageTest, public ::testing::WithParamInterface<Choice> {};

// Follows one choice through global, log, store and title. The store and the title picture count
// from one: button 4 sets LanguageID to 4, stores 5 and shows Language_title_5.png. That leaves a
// stored 0 free to mean that nothing was chosen.
TEST_P(LanguageChoice, StoresTheChoiceAndRebuildsTheMainScreen) {
    const Choice c = GetParam();
    bootToMainScreen();
    // Kept just to compare addresses later; it must not be dereferenced once the choice has
    // replaced the screen.
    MainScreen* before = screen<MainScreen>();
    openPopup();
    // 1.2 s is past the first second, during which the language buttons are hidden.
    tapAt(opened + 1.2, c.x, c.y);
    EXPECT_EQ(LanguageID, c.button);
    EXPECT_EQ(countLogged(eng::format("lang_id%d", c.button)), 1);
    EXPECT_EQ(set_language, (&engine().store()));
    const auto writes = storeWrites();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), std::make_pair(std::string("set_language"), (long long)c.button + 1));
    EXPECT_EQ(engine().store().integer("set_language"), c.button + 1);

    // A new Main screen at once, no transition, with the chosen title, asking for more games again.
    MainScreen* after = screen<MainScreen>();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_FALSE(engine().director().inTransition());
    EXPECT_EQ(after->lang_title->fileName(), eng::format("Language_title_%d.png", c.button + 1));
    EXPECT_EQ(countLogged(eng::format("ID%d", c.button)), 1);
    // One request came from the first Main screen and one from its replacement.
    EXPECT_EQ(count(activityCalls(), "moreGames"), 2);
    EXPECT_EQ(count(soundFiles(), "Tap.mp3"), 2);
}

// Button 4 adds a case from the middle of the grid to the two ends.
INSTANTIATE_TEST_SUITE_P(FirstAndLast, LanguageChoice,
                         ::testing::Values(Choice{0, 310, 650}, Choice{4, 510, 510}, Choice{10, 510, 180}));

TEST_F(LanguageTest, TheChoiceSurvivesARestart) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // data. Clearing the directory first stops a leftover choice from an earlier run deciding the
    // result.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("panipuri_language_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    settings.dataDir = dir.string();
    bootToMainScreen();
    openPopup();
    // Button 7 is the middle of this row at x = 510, so x = 710 is button 8, stored as 9.
    tapAt(opened + 1.2, 710, 340);  // the ninth language
    // The first game is dropped before the second starts on the same data directory, so the title
    // can come only from what was saved there.
    driver_.reset();
    bootToMainScreen();
    EXPECT_EQ(screen<MainScreen>()->lang_title->fileName(), "Language_title_9.png");
    driver_.reset();
    std::filesystem::remove_all(dir);
}

TEST_F(LanguageTest, BackdropOnlyTapsAndShieldsTheScreenBelow) {
    bootToMainScreen();
    LanguageSelection* popup = openPopup();
    const eng::Point where = popup->position();
    // At 2.5 s the close button is showing too, so the popup is tested with its buttons in place.
    tapAt(opened + 2.5, 900, 400);   // on the backdrop, off every button
    tapAt(game().time(), 860, 115);  // over the Play button
    tapAt(game().time(), 733, 581);  // over the title
    tapAt(game().time(), kLangButtonX, kLangButtonY);
    // One sound for opening the popup and one for each of the four taps on the backdrop.
    EXPECT_EQ(soundFiles(), std::vector<std::string>(5, "Tap.mp3"));
    EXPECT_EQ(popups().size(), 1u);
    // Closing moves the popup far away, so an unchanged position means it is still open.
    EXPECT_EQ(popup->position(), where);
    EXPECT_TRUE(storeWrites().empty() || storeWrites().back().first != "set_language");
    EXPECT_EQ(sceneName(), "MainScreen");
    EXPECT_EQ(countLogged("X=733 y=581"), 0);
}

TEST_F(LanguageTest, ButtonsWaitUntilTheyAreShown) {
    bootToMainScreen();
    LanguageSelection* popup = openPopup();
    // Language buttons are hidden for the first second: the touch lands on the backdrop.
    tapAt(opened + 1.0 - 2 * kFrame, 310, 650);
    EXPECT_EQ(LanguageID, 0);
    // Button 0 would also leave LanguageID at 0, so the missing log line and the unchanged screen
    // are what show that the press did not count.
    EXPECT_EQ(countLogged("lang_id0"), 0);
    EXPECT_EQ(sceneName(), "MainScreen");
    EXPECT_EQ(screen<MainScreen>()->children().back(), popup);

    // The close button is hidden for 2 s.
    tapAt(opened + 2.0 - 3 * kFrame, 815, 725);
    EXPECT_FALSE(popup->close_menu->visible());
    EXPECT_EQ(popup->position(), eng::Point(0, 0));
    // The tap was made three frames before the 2 s mark and ran two frames, which leaves the clock
    // one frame short. This step reaches the mark and the button appears.
    game().step();
    EXPECT_TRUE(popup->close_menu->visible());
    tapAt(opened + 2.0 + kFrame, 815, 725);
    // Closing shifts the popup out of reach instead of removing it from the screen.
    EXPECT_EQ(popup->position(), eng::Point(564654592, 56456456));
    // The opening tap, two early taps that met the backdrop, and the one that closed the popup.
    EXPECT_EQ(count(soundFiles(), "Tap.mp3"), 4);
}

TEST_F(LanguageTest, AfterClosingTheScreenReactsAndOpensAFreshPopup) {
    bootToMainScreen();
    LanguageSelection* first = openPopup();
    tapAt(opened + 2.2, 815, 725);
    ASSERT_EQ(first->position(), eng::Point(564654592, 56456456));

    tapAt(game().time(), 733, 581);
    // This is the sound of the title on the Main screen, so the touch now gets past the closed
    // popup.
    EXPECT_EQ(count(soundFiles(), "Tap.mp3.mp3"), 1);
    // The back key acts as on the Main screen, with or without the popup.
    game().back();
    game().step();
    EXPECT_EQ(count(activityCalls(), "extiDialog"), 1);

    LanguageSelection* second = openPopup();
    ASSERT_NE(second, first);
    // The closed popup is still a child beside the new one, which is why openPopup() must answer
    // the last.
    EXPECT_EQ(popups().size(), 2u);
    EXPECT_EQ(second->position(), eng::Point(0, 0));
    game().back();
    game().step();
    EXPECT_EQ(count(activityCalls(), "extiDialog"), 2);
    // The fresh popup works like the first.
    tapAt(opened + 1.2, 710, 650);
    // (710, 650) is the third button of the top row, index 2, so 3 is stored.
    EXPECT_EQ(engine().store().integer("set_language"), 3);
    EXPECT_EQ(screen<MainScreen>()->lang_title->fileName(), "Language_title_3.png");
}

}  // namespace
