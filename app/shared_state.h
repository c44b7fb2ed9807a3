// The little state the screens share: process-wide variables, and the keys of the key-value store.
// Every variable lives as long as the process and is only touched by the game's own thread (each thread
// that plays a game, as the tests do, has its own).
#pragma once

#include "engine/store/store.h"

class Setting_Playarea;
class Baby_setting_panel;

// Vertical scale factor reported by the activity; 1.0 until one has been reported.
extern thread_local float scale_view;
// The stage being played: 1 shopping, 2 cutting, 3 cooking, 4 serving.
extern thread_local int panipuri_levels;
// Index (0 to 10) of the language chosen last in the language popup during this run.
extern thread_local int LanguageID;
// The store, kept by the language popup while it stores the choice.
extern thread_local eng::Store* set_language;
// Rate-us gate of the serving stage: 2 open, anything else closed.
extern thread_local int get_rateus_item;
// Whether the sound is switched on (not stored: every start begins with sound on).
extern thread_local bool is_music_on;
// Direction in which the in-stage settings panel unfolds: 1 down, 2 up, 3 right, 4 left.
extern thread_local int setting_panel_open_mode;
// The most recently created settings panel of each screen.
extern thread_local Setting_Playarea* setting_panel_v;
extern thread_local Setting_Playarea* setting_panel_c;
extern thread_local Setting_Playarea* setting_panel_m;
extern thread_local Setting_Playarea* setting_panel_d;
extern thread_local Baby_setting_panel* Mainscreen_setting;
// Native-interface path of the app's activity class.
extern const char* const AppActivityClassName;

// Stored keys.
inline constexpr const char* kKeyFirstRun = "temp";
inline constexpr const char* kKeyUnlockedStage = "panipuri_level";
inline constexpr const char* kKeyLvl = "lvl";
inline constexpr const char* kKeyLanguage = "set_language";
inline constexpr const char* kKeyRated = "chack_lock_level";

// Stage numbers.
enum Stage { kStageShopping = 1, kStageCutting = 2, kStageCooking = 3, kStageServing = 4 };

// Writes a stored integer and flushes the store at once, as every write of the game does.
void storeInteger(eng::Store& store, const char* key, int value);

// Puts every variable at the value it has when the process starts: each launch of the game begins there.
void startSharedState();
