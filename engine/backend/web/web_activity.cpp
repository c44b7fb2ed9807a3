#include "engine/backend/web/web_activity.h"

#include <emscripten.h>

namespace eng {
namespace {

// Opens the page's exit dialog; it answers later, through panipuri_web_quit (web/main.cpp).
// clang-format off
EM_JS(void, panipuri_open_exit_dialog, (), {
    if (Module.panipuriAskQuit) Module.panipuriAskQuit();
});
// clang-format on

// What the phone would have done, for a developer's console: a debug line, never a warning.
// clang-format off
EM_JS(void, panipuri_say_debug, (const char* text), {
    console.debug('activity: ' + UTF8ToString(text));
});
// clang-format on

}  // namespace

// The first two entries are here so that has finds them; call handles both before it looks at the
// texts.
WebActivity::WebActivity()
    : methods_{{"getScaleLevel", ""},
               {"extiDialog", ""},
               {"moreGames", "would open the more-games page"},
               {"MORE_GAME_BUTTON", "would open the more-games page (settings button)"},
               {"rateUs", "would open the store page to rate the game"},
               {"shareApp", "would open the share sheet"},
               {"showFullAd", "would show a full-screen ad"},
               {"Game_1_clicked", "stage 1 chosen"},
               {"Game_2_clicked", "stage 2 chosen"},
               {"Game_3_clicked", "stage 3 chosen"},
               {"Game_4_clicked", "stage 4 chosen"}} {}

bool WebActivity::has(const std::string& method, const std::string& signature) const {
    if (!methods_.count(method)) return false;
    // JNI notation: no arguments, returning a float (F) or nothing (V).
    return signature == (method == "getScaleLevel" ? "()F" : "()V");
}

float WebActivity::call(const std::string& method) {
    // The canvas shows the whole frame stretched over it: the game view is never scaled.
    if (method == "getScaleLevel") return 1.0f;
    // The dialog is drawn by the page over the game and answers later: the frames go on meanwhile.
    if (method == "extiDialog") {
        panipuri_open_exit_dialog();
        return 0;
    }
    auto it = methods_.find(method);
    if (it != methods_.end()) panipuri_say_debug(it->second.c_str());
    return 0;
}

void WebActivity::requestQuit() {
    quitRequested_ = true;
}

bool WebActivity::takeQuitRequest() {
    const bool quit = quitRequested_;
    quitRequested_ = false;
    return quit;
}

}  // namespace eng
