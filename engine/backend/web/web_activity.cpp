/*
 * Answers the game's named calls from a table of method names, mostly by logging a line. Only the
 * scale query and the exit dialog do more, and a yes to the dialog is kept as a flag until
 * takeQuitRequest collects it.
 */
#include "engine/backend/web/web_activity.h"

#include <emscripten.h>

#include "engine/platform/log.h"

namespace eng {
namespace {

// clang-format off
EM_JS(int, panipuri_confirm_quit, (), {
    try {
        return window.confirm('Quit panipuri?') ? 1 : 0;
    } catch (e) {
        // A confirm that throws counts as a no, so the game goes on.
        return 0;
    }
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
    if (method == "extiDialog") {
        const bool quit = panipuri_confirm_quit() != 0;
        logAt(kLogInfo, "activity", "exit dialog: %s", quit ? "quitting" : "staying");
        // Nothing is ended here; the flag waits for takeQuitRequest, which clears it so one yes is
        // reported once.
        if (quit) quitRequested_ = true;
        return 0;
    }
    auto it = methods_.find(method);
    // An unknown name logs nothing and still answers 0.
    if (it != methods_.end()) logAt(kLogInfo, "activity", "%s", it->second.c_str());
    return 0;
}

bool WebActivity::takeQuitRequest() {
    const bool quit = quitRequested_;
    quitRequested_ = false;
    return quit;
}

}  // namespace eng
