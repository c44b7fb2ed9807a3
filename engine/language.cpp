/*
 * Works out the language code in force and maps it to a LanguageType. A non-empty setting wins
 * over the environment variables, which are tried in order, and English is the fallback when none
 * has a value. Locale names are cut down to a lower-case language part before the table is
 * searched.
 */
#include "engine/language.h"

#include <cstdlib>
#include <string_view>

#include "engine/settings.h"

namespace eng {
namespace {

// The language part of a locale name: "en_US.UTF-8" and "de@euro" give "en" and "de"; "C" and "POSIX"
// (the locale of a bare system) count as English.
std::string languageOfLocale(std::string_view locale) {
    // Without a separator end is npos, and substr then takes the whole name.
    size_t end = locale.find_first_of("_.@");
    std::string_view lang = locale.substr(0, end);
    if (lang == "C" || lang == "POSIX") return "en";
    std::string code;
    for (char c : lang)
        code += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return code;
}

}  // namespace

std::string currentLanguageCode() {
    if (!settings().language.empty()) return languageOfLocale(settings().language);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset: with LC_ALL empty, LC_MESSAGES unset and LANG
        // "fr_FR.UTF-8", the answer is "fr".
        if (value != nullptr && value[0] != '\0') return languageOfLocale(value);
    }
    return "en";
}

LanguageType languageFromCode(const std::string& code) {
    struct Entry {
        std::string_view code;
        LanguageType type;
    };
    static constexpr Entry kLanguages[] = {
        {"ar", LanguageType::ARABIC},     {"zh", LanguageType::CHINESE},   {"en", LanguageType::ENGLISH},
        {"fr", LanguageType::FRENCH},     {"de", LanguageType::GERMAN},    {"ja", LanguageType::JAPANESE},
        {"ko", LanguageType::KOREAN},     {"ru", LanguageType::RUSSIAN},   {"es", LanguageType::SPANISH},
        {"it", LanguageType::ITALIAN},    {"nl", LanguageType::DUTCH},     {"hu", LanguageType::HUNGARIAN},
        {"pt", LanguageType::PORTUGUESE}, {"nb", LanguageType::NORWEGIAN}, {"no", LanguageType::NORWEGIAN},
        {"pl", LanguageType::POLISH},     {"tr", LanguageType::TURKISH},   {"uk", LanguageType::UKRAINIAN},
        {"ro", LanguageType::ROMANIAN},   {"bg", LanguageType::BULGARIAN},
    };
    // The match is exact and case-sensitive, which suits the lower-case codes from
    // currentLanguageCode; a code not in the table gives OTHER.
    for (const Entry& e : kLanguages) {
        if (e.code == code) return e.type;
    }
    return LanguageType::OTHER;
}

LanguageType getCurrentLanguage() {
    return languageFromCode(currentLanguageCode());
}

}  // namespace eng
