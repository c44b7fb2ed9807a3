// The device language: from a setting, or LC_ALL, LC_MESSAGES, LANG.
#pragma once

#include <string>

namespace eng {

enum class LanguageType {
    ENGLISH,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH,
    TURKISH,
    UKRAINIAN,
    ROMANIAN,
    BULGARIAN,
    OTHER
};

LanguageType getCurrentLanguage();
// The two-letter code in force ("en").
std::string currentLanguageCode();
LanguageType languageFromCode(const std::string& code);

}  // namespace eng
