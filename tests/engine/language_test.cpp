/*
 * Checks how the language is chosen from the setting and the locale variables, how codes map to
 * LanguageType, and that the random generator repeats its sequence. LanguageTest changes
 * process-wide state, the environment and eng::settings(), so it saves both before a test and
 * restores them after. The other tests need no fixture: the code lookup takes just its argument,
 * and each random check seeds the shared generator first.
 */
#include "engine/language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/random.h"
#include "engine/settings.h"

using eng::LanguageType;

namespace {

// In order of precedence, strongest first. saved_ is filled in this order, and TearDown pairs the
// two by index.
constexpr const char* kLocaleVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// Saves the locale variables and the language setting, and puts them back afterwards.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kLocaleVars) {
            const char* v = std::getenv(name);
            // Copied at once, because a later setenv may invalidate the pointer from getenv.
            // nullopt keeps "not set" apart from "set but empty", so TearDown can restore either.
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
        savedSetting_ = eng::settings().language;
    }
    void TearDown() override {
        for (size_t i = 0; i < saved_.size(); ++i)
            set(kLocaleVars[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        eng::settings().language = savedSetting_;
    }
    // A null value removes the variable, which is how the table below says "not set".
    static void set(const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }

    std::vector<std::optional<std::string>> saved_;
    std::string savedSetting_;
};

TEST_F(LanguageTest, FromSettingThenEnvironment) {
    // One row: the inputs, then the expected code and type. A null pointer stands for a variable
    // that is not set.
    struct Case {
        const char* setting;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* code;
        LanguageType type;
    };
    // Among the variables LC_ALL wins, so de_DE beats ja_JP and fr_FR. Country, charset and
    // modifier are cut off and case is folded: AR_EG gives "ar", de@euro gives "de". "C.UTF-8"
    // counts as English and ends the search, so es_ES in LANG is not reached. A setting such as
    // "ko" beats the environment, and an unknown "xx" stays OTHER instead of falling back to
    // en_US.
    const Case cases[] = {
        {"", nullptr, nullptr, "fr_FR.UTF-8", "fr", LanguageType::FRENCH},
        {"", "de_DE", "ja_JP", "fr_FR", "de", LanguageType::GERMAN},
        {"", "", "ja_JP.UTF-8", "fr_FR", "ja", LanguageType::JAPANESE},
        {"", nullptr, "", "ru_RU.KOI8-R", "ru", LanguageType::RUSSIAN},
        {"", nullptr, nullptr, "C", "en", LanguageType::ENGLISH},
        {"", nullptr, nullptr, "POSIX", "en", LanguageType::ENGLISH},
        {"", "C.UTF-8", nullptr, "es_ES", "en", LanguageType::ENGLISH},
        {"", nullptr, nullptr, nullptr, "en", LanguageType::ENGLISH},
        {"", nullptr, nullptr, "zh_CN.GB2312", "zh", LanguageType::CHINESE},
        {"", nullptr, nullptr, "nb_NO.UTF-8", "nb", LanguageType::NORWEGIAN},
        {"", nullptr, nullptr, "pt_BR", "pt", LanguageType::PORTUGUESE},
        {"", nullptr, nullptr, "de@euro", "de", LanguageType::GERMAN},
        {"", nullptr, nullptr, "AR_EG", "ar", LanguageType::ARABIC},
        {"", nullptr, nullptr, "sr_RS@latin", "sr", LanguageType::OTHER},
        {"", nullptr, nullptr, "fil_PH", "fil", LanguageType::OTHER},
        {"ko", "ru_RU", nullptr, "fr_FR", "ko", LanguageType::KOREAN},
        {"it", nullptr, nullptr, nullptr, "it", LanguageType::ITALIAN},
        {"xx", "en_US", nullptr, nullptr, "xx", LanguageType::OTHER},
    };
    for (const Case& c : cases) {
        // All four inputs are written for every row, so nothing leaks in from the row before or
        // from the machine.
        eng::settings().language = c.setting;
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        // Names the failing row; null is shown as "-" because a null pointer must not be added to
        // a std::string.
        SCOPED_TRACE(std::string("setting=") + c.setting + " LC_ALL=" + (c.lcAll ? c.lcAll : "-") +
                     " LC_MESSAGES=" + (c.lcMessages ? c.lcMessages : "-") +
                     " LANG=" + (c.lang ? c.lang : "-"));
        EXPECT_EQ(eng::currentLanguageCode(), c.code);
        EXPECT_EQ(eng::getCurrentLanguage(), c.type);
    }
}

TEST(LanguageCodes, EveryKnownCodeHasItsLanguage) {
    // Codes match whole, so "e" and "eng" are not taken for "en". Both "nb" and "no" give
    // NORWEGIAN.
    const std::pair<const char*, LanguageType> cases[] = {
        {"ar", LanguageType::ARABIC},     {"zh", LanguageType::CHINESE},   {"en", LanguageType::ENGLISH},
        {"fr", LanguageType::FRENCH},     {"de", LanguageType::GERMAN},    {"ja", LanguageType::JAPANESE},
        {"ko", LanguageType::KOREAN},     {"ru", LanguageType::RUSSIAN},   {"es", LanguageType::SPANISH},
        {"it", LanguageType::ITALIAN},    {"nl", LanguageType::DUTCH},     {"hu", LanguageType::HUNGARIAN},
        {"pt", LanguageType::PORTUGUESE}, {"nb", LanguageType::NORWEGIAN}, {"no", LanguageType::NORWEGIAN},
        {"pl", LanguageType::POLISH},     {"tr", LanguageType::TURKISH},   {"uk", LanguageType::UKRAINIAN},
        {"ro", LanguageType::ROMANIAN},   {"bg", LanguageType::BULGARIAN}, {"", LanguageType::OTHER},
        {"sv", LanguageType::OTHER},      {"e", LanguageType::OTHER},      {"eng", LanguageType::OTHER},
    };
    for (const auto& [code, type] : cases)
        EXPECT_EQ(eng::languageFromCode(code), type) << code;
}

TEST(Random, SameSeedSameSequenceOnEveryPlatform) {
    // PCG32 on its fixed stream: these numbers are the same wherever the game runs.
    eng::seedRandom(42);
    std::vector<uint32_t> first;
    for (int i = 0; i < 1000; ++i)
        first.push_back(eng::random32());
    // Fixed values catch a change of algorithm or stream, which comparing two runs of the same
    // build would miss; the 1000th also covers the steps in between.
    EXPECT_EQ(first[0], 0xc2f57bd6u);
    EXPECT_EQ(first[1], 0x6b07c4a9u);
    EXPECT_EQ(first[999], 0x5dfe42eau);

    // Seeding again has to reset the whole state, not just mix in the seed. ASSERT stops at the
    // first difference instead of reporting up to 1000.
    eng::seedRandom(42);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(eng::random32(), first[i]) << i;

    eng::seedRandom(43);
    int same = 0;
    for (int i = 0; i < 1000; ++i)
        same += eng::random32() == first[i];
    // Two unrelated 32-bit sequences agree at a given place once in 2^32, so even one match in
    // 1000 is unlikely.
    EXPECT_LT(same, 3);

    // Roughly uniform: every top-nibble bucket gets its share.
    eng::seedRandom(1);
    // The top four bits pick the bucket: 0xc2f57bd6 >> 28 is 12. 16000 draws over 16 buckets give
    // 1000 each with a standard deviation of about 31, so 150 is a wide margin, and the fixed seed
    // makes the result repeatable.
    int buckets[16] = {};
    for (int i = 0; i < 16000; ++i)
        ++buckets[eng::random32() >> 28];
    for (int b : buckets)
        EXPECT_NEAR(b, 1000, 150);
}

}  // namespace
