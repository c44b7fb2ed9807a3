// The exit dialog's language: the one the player chose in the game's language popup, or else the device's
// when the game has words for it, or else English; and the build has a picture for each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "desktop/options.h"
#include "desktop/window.h"
#include "engine/engine.h"
#include "engine/store/store.h"

namespace {

struct LanguageCase {
    int chosen;  // the stored "set_language"; 0: none
    const char* device;
    const char* expected;
};

TEST(ExitDialogTest, SpeaksTheGamesLanguage) {
    const LanguageCase cases[] = {
        {0, "en", "en"}, {0, "fr", "fr"},  {0, "ar", "ar"},  {0, "hi", "hi"},  {0, "pt", "pt"},
        {0, "it", "en"}, {0, "pl", "en"},  {1, "en", "ar"},  {2, "en", "zh"},  {3, "fr", "en"},
        {4, "en", "fr"}, {5, "en", "de"},  {6, "en", "hi"},  {7, "en", "pt"},  {8, "en", "ja"},
        {9, "en", "ko"}, {10, "en", "ru"}, {11, "en", "es"}, {12, "de", "de"}, {-1, "ko", "ko"},
    };
    for (const LanguageCase& c : cases) {
        eng::Settings settings;
        settings.language = c.device;
        eng::Engine engine(settings);
        if (c.chosen != 0) engine.store().setInteger("set_language", c.chosen);
        EXPECT_EQ(desktop::exitDialogLanguage(engine), c.expected) << c.chosen << " " << c.device;
    }
}

TEST(ExitDialogTest, EveryLanguageHasItsPicture) {
    for (const char* code : {"ar", "zh", "en", "fr", "de", "hi", "pt", "ja", "ko", "ru", "es"}) {
        const std::string picture = desktop::exitDialogPicture(desktop::defaultAssetsDir(), code);
        EXPECT_TRUE(std::filesystem::is_regular_file(picture)) << picture;
    }
}

}  // namespace
