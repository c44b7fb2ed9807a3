// The app's activity in the browser: it answers the methods the game calls through the Java bridge. The
// exit dialog is the page's own confirm(); a yes asks the page to end the game. Adverts and sharing show
// nothing, and the rate and more-games buttons open nothing (the page has no link for them): each only
// says in the console what the phone would have done.
#pragma once

#include <map>
#include <string>

#include "engine/platform/activity_double.h"

namespace eng {

class WebActivity : public ActivityDouble {
public:
    WebActivity();
    bool has(const std::string& method, const std::string& signature) const override;
    float call(const std::string& method) override;

    // Whether the player said yes to the exit dialog; asking takes the answer.
    bool takeQuitRequest();

private:
    std::map<std::string, std::string> methods_;  // name -> what the phone would do
    bool quitRequested_ = false;
};

}  // namespace eng
