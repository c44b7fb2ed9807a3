#include "app/shared_state.h"

float scale_view = 1.0f;
int panipuri_levels = 0;
int LanguageID = 0;
eng::KeyValueStore* set_language = nullptr;
int get_rateus_item = 1;
bool is_music_on = true;
int setting_panel_open_mode = 0;
Setting_Playarea* setting_panel_v = nullptr;
Setting_Playarea* setting_panel_c = nullptr;
Setting_Playarea* setting_panel_m = nullptr;
Setting_Playarea* setting_panel_d = nullptr;
Baby_setting_panel* Mainscreen_setting = nullptr;
const char* AppActivityClassName = "org/panipuri/AppActivity";

void storeInteger(const char* key, int value) {
    eng::KeyValueStore* store = eng::KeyValueStore::getInstance();
    store->setIntegerForKey(key, value);
    store->flush();
}

int storedInteger(const char* key) {
    return eng::KeyValueStore::getInstance()->getIntegerForKey(key);
}

void unlockNextStage() {
    if (storedInteger(kKeyUnlockedStage) == panipuri_levels)
        storeInteger(kKeyUnlockedStage, panipuri_levels + 1);
}

void resetSharedState() {
    scale_view = 1.0f;
    panipuri_levels = 0;
    LanguageID = 0;
    set_language = nullptr;
    get_rateus_item = 1;
    is_music_on = true;
    setting_panel_open_mode = 0;
    setting_panel_v = setting_panel_c = setting_panel_m = setting_panel_d = nullptr;
    Mainscreen_setting = nullptr;
}
