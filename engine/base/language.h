// The device language: from a setting, or LC_ALL, LC_MESSAGES, LANG.
#pragma once

#include <string>

#include "engine/base/settings.h"

namespace eng {

enum class Language {
    English,
    Chinese,
    French,
    Italian,
    German,
    Spanish,
    Dutch,
    Russian,
    Korean,
    Japanese,
    Hungarian,
    Portuguese,
    Arabic,
    Norwegian,
    Polish,
    Turkish,
    Ukrainian,
    Romanian,
    Bulgarian,
    Other
};

Language deviceLanguage(const Settings& settings);
// The two-letter code in force ("en").
std::string deviceLanguageCode(const Settings& settings);
Language languageFromCode(const std::string& code);

}  // namespace eng
