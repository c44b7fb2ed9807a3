/*
 * Checks how the device language is picked from the game's setting or the locale variables, how a
 * code maps to a Language, and that the random generator repeats its sequence for a seed. The
 * environment belongs to the whole process, so the language fixture saves it before each test and
 * restores it afterwards. The other two tests need no fixture.
 */
#include "engine/base/language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/base/random.h"
#include "engine/base/settings.h"

using eng::Language;

namespace {

// saved_ is filled in this order and restored by the same index. It is also the order of
// precedence the cases expect.
constexpr const char* kLocaleVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// Saves the locale variables and the language setting, and puts them back afterwards.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kLocaleVars) {
            const char* v = std::getenv(name);
            // Copied into a string, because a later setenv may invalidate the pointer getenv gave.
            // nullopt keeps an unset variable apart from an empty one.
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved_.size(); ++i)
            set(kLocaleVars[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    // A null value removes the variable, while "" sets it to empty.
    static void set(const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }

    std::vector<std::optional<std::string>> saved_;
    eng::Settings settings_;
};

TEST_F(LanguageTest, FromSettingThenEnvironment) {
    struct Case {
        const char* setting;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* code;
        Language type;
    };
    // An empty variable is passed over like an unset one, but "C.UTF-8" in LC_ALL settles on
    // English even with LANG=es_ES. The code ends at the first "_", "." or "@" and is put in lower
    // case: "AR_EG" gives "ar". An unknown code is kept as it is, with Language::Other as its
    // type.
    const Case cases[] = {
        {"", nullptr, nullptr, "fr_FR.UTF-8", "fr", Language::French},
        {"", "de_DE", "ja_JP", "fr_FR", "de", Language::German},
        {"", "", "ja_JP.UTF-8", "fr_FR", "ja", Language::Japanese},
        {"", nullptr, "", "ru_RU.KOI8-R", "ru", Language::Russian},
        {"", nullptr, nullptr, "C", "en", Language::English},
        {"", nullptr, nullptr, "POSIX", "en", Language::English},
        {"", "C.UTF-8", nullptr, "es_ES", "en", Language::English},
        {"", nullptr, nullptr, nullptr, "en", Language::English},
        {"", nullptr, nullptr, "zh_CN.GB2312", "zh", Language::Chinese},
        {"", nullptr, nullptr, "nb_NO.UTF-8", "nb", Language::Norwegian},
        {"", nullptr, nullptr, "pt_BR", "pt", Language::Portuguese},
        {"", nullptr, nullptr, "de@euro", "de", Language::German},
        {"", nullptr, nullptr, "AR_EG", "ar", Language::Arabic},
        {"", nullptr, nullptr, "sr_RS@latin", "sr", Language::Other},
        {"", nullptr, nullptr, "fil_PH", "fil", Language::Other},
        {"ko", "ru_RU", nullptr, "fr_FR", "ko", Language::Korean},
        {"it", nullptr, nullptr, nullptr, "it", Language::Italian},
        {"xx", "en_US", nullptr, nullptr, "xx", Language::Other},
    };
    // Each row sets or removes all three variables, so nothing carries over from the row before.
    for (const Case& c : cases) {
        settings_.language = c.setting;
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        // Names the failing row. Nulls are shown as "-", since appending a null pointer to a
        // string is undefined.
        SCOPED_TRACE(std::string("setting=") + c.setting + " LC_ALL=" + (c.lcAll ? c.lcAll : "-") +
                     " LC_MESSAGES=" + (c.lcMessages ? c.lcMessages : "-") +
                     " LANG=" + (c.lang ? c.lang : "-"));
        EXPECT_EQ(eng::deviceLanguageCode(settings_), c.code);
        EXPECT_EQ(eng::deviceLanguage(settings_), c.type);
    }
}

// Codes must match in full: "e" and "eng" are not English. The empty code is Other as well, so the
// fallback to English is made in deviceLanguageCode, not here.
TEST(LanguageCodes, EveryKnownCodeHasItsLanguage) {
    const std::pair<const char*, Language> cases[] = {
        {"ar", Language::Arabic},     {"zh", Language::Chinese},   {"en", Language::English},
        {"fr", Language::French},     {"de", Language::German},    {"ja", Language::Japanese},
        {"ko", Language::Korean},     {"ru", Language::Russian},   {"es", Language::Spanish},
        {"it", Language::Italian},    {"nl", Language::Dutch},     {"hu", Language::Hungarian},
        {"pt", Language::Portuguese}, {"nb", Language::Norwegian}, {"no", Language::Norwegian},
        {"pl", Language::Polish},     {"tr", Language::Turkish},   {"uk", Language::Ukrainian},
        {"ro", Language::Romanian},   {"bg", Language::Bulgarian}, {"", Language::Other},
        {"sv", Language::Other},      {"e", Language::Other},      {"eng", Language::Other},
    };
    for (const auto& [code, type] : cases)
        EXPECT_EQ(eng::languageFromCode(code), type) << code;
}

TEST(Random, SameSeedSameSequenceOnEveryPlatform) {
    // PCG32 on its fixed stream: these numbers are the same wherever the game runs.
    eng::Random random(42);
    std::vector<uint32_t> first;
    for (int i = 0; i < 1000; ++i)
        first.push_back(random.next());
    EXPECT_EQ(first[0], 0xc2f57bd6u);
    EXPECT_EQ(first[1], 0x6b07c4a9u);
    // The last number depends on all the steps before it, so a slip anywhere in the state shows up
    // here.
    EXPECT_EQ(first[999], 0x5dfe42eau);

    // Reseeding must bring back the state of a newly built generator, with nothing left from the
    // 1000 draws.
    random.reseed(42);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(random.next(), first[i]) << i;

    random.reseed(43);
    int same = 0;
    for (int i = 0; i < 1000; ++i)
        same += random.next() == first[i];
    // Two unrelated 32-bit sequences agree at a given place once in 2^32, so even one match in
    // 1000 is unlikely; the limit leaves room for chance.
    EXPECT_LT(same, 3);

    // Roughly uniform: every top-nibble bucket gets its share.
    random.reseed(1);
    int buckets[16] = {};
    // The shift leaves the top four bits, 0 to 15, so the index always fits: 0xc2f57bd6 would
    // count in bucket 12.
    for (int i = 0; i < 16000; ++i)
        ++buckets[random.next() >> 28];
    // 16000 draws over 16 buckets make 1000 each, with a standard deviation of about 31, so 150 is
    // a wide margin. The fixed seed makes the outcome the same on every run.
    for (int b : buckets)
        EXPECT_NEAR(b, 1000, 150);
}

}  // namespace
