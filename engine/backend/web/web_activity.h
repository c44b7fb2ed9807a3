// The app's activity in the browser: it answers the methods the game calls through the Java bridge. The
// exit dialog is the page's own, drawn over the game in the game's language (web/page.js); its yes asks
// the page to end the game at the next frame. Adverts and sharing show nothing, and the rate and
// more-games buttons open nothing (the page has no link for them): each only says what the phone would
// have done, in a debug line of the console (not the game's log: the trace stays the native program's).
#pragma once

#include <map>
#include <string>

#include "engine/host/activity_double.h"

namespace eng {

class WebActivity : public ActivityDouble {
public:
    WebActivity();
    bool has(const std::string& method, const std::string& signature) const override;
    float call(const std::string& method) override;

    // The player said yes to the exit dialog.
    void requestQuit();
    // Whether the player said yes to the exit dialog; asking takes the answer.
    bool takeQuitRequest();

private:
    std::map<std::string, std::string> methods_;  // name -> what the phone would do
    bool quitRequested_ = false;
};

}  // namespace eng
