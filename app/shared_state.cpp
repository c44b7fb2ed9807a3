/*
 * Defines the variables the screens share and a helper that writes to the store. A new thread
 * starts from the initialisers below, while a later launch on the same thread starts from
 * startSharedState, so the two sets of values must be changed together.
 */
#include "app/shared_state.h"

thread_local float scale_view = 1.0f;
thread_local int panipuri_levels = 0;
thread_local int LanguageID = 0;
thread_local eng::Store* set_language = nullptr;
thread_local int get_rateus_item = 1;
thread_local bool is_music_on = true;
thread_local int setting_panel_open_mode = 0;
thread_local Setting_Playarea* setting_panel_v = nullptr;
thread_local Setting_Playarea* setting_panel_c = nullptr;
thread_local Setting_Playarea* setting_panel_m = nullptr;
thread_local Setting_Playarea* setting_panel_d = nullptr;
thread_local Baby_setting_panel* Mainscreen_setting = nullptr;
const char* const AppActivityClassName = "org/panipuri/AppActivity";

void storeInteger(eng::Store& store, const char* key, int value) {
    store.setInteger(key, value);
    store.flush();
}

void startSharedState() {
    scale_view = 1.0f;
    panipuri_levels = 0;
    LanguageID = 0;
    set_language = nullptr;
    get_rateus_item = 1;
    is_music_on = true;
    setting_panel_open_mode = 0;
    // Only the pointers are cleared; the panels are not deleted here.
    setting_panel_v = setting_panel_c = setting_panel_m = setting_panel_d = nullptr;
    Mainscreen_setting = nullptr;
}
