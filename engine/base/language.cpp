/*
 * Turns the setting or the process environment into a Language value. A locale name is first cut
 * down to its lower-case language code, which is then looked up in a fixed table. Nothing is
 * cached, so each call reads the settings and environment again.
 */
#include "engine/base/language.h"

#include <cstdlib>
#include <string_view>

#include "engine/base/settings.h"

namespace eng {
namespace {

// The language part of a locale name: "en_US.UTF-8" and "de@euro" give "en" and "de"; "C" and "POSIX"
// (the locale of a bare system) count as English.
std::string languageOfLocale(std::string_view locale) {
    size_t end = locale.find_first_of("_.@");
    std::string_view lang = locale.substr(0, end);
    // Compared after the cut but before lower-casing, so "C.UTF-8" also gives "en".
    if (lang == "C" || lang == "POSIX") return "en";
    std::string code;
    for (char c : lang)
        code += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return code;
}

}  // namespace

std::string deviceLanguageCode(const Settings& settings) {
    if (!settings.language.empty()) return languageOfLocale(settings.language);
    // The first variable that is set and not empty decides, even if its language is unknown:
    // LC_ALL=sv with LANG=de gives "sv", hence Other.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return languageOfLocale(value);
    }
    return "en";
}

// Matches exactly, so the code must already be lower-case and without a region: "EN" or "en_US"
// gives Other.
Language languageFromCode(const std::string& code) {
    struct Entry {
        std::string_view code;
        Language type;
    };
    static constexpr Entry kLanguages[] = {
        {"ar", Language::Arabic},     {"zh", Language::Chinese},   {"en", Language::English},
        {"fr", Language::French},     {"de", Language::German},    {"ja", Language::Japanese},
        {"ko", Language::Korean},     {"ru", Language::Russian},   {"es", Language::Spanish},
        {"it", Language::Italian},    {"nl", Language::Dutch},     {"hu", Language::Hungarian},
        {"pt", Language::Portuguese}, {"nb", Language::Norwegian}, {"no", Language::Norwegian},
        {"pl", Language::Polish},     {"tr", Language::Turkish},   {"uk", Language::Ukrainian},
        {"ro", Language::Romanian},   {"bg", Language::Bulgarian},
    };
    for (const Entry& e : kLanguages) {
        if (e.code == code) return e.type;
    }
    return Language::Other;
}

Language deviceLanguage(const Settings& settings) {
    return languageFromCode(deviceLanguageCode(settings));
}

}  // namespace eng
