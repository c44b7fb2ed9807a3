// The little state the screens share: process-wide variables, and the keys of the key-value store.
// Every variable lives as long as the process and is only touched on the main thread.
#pragma once

#include "engine/store.h"

class Setting_Playarea;
class Baby_setting_panel;

// Vertical scale factor reported by the activity; 1.0 until one has been reported.
extern float scale_view;
// The stage being played: 1 shopping, 2 cutting, 3 cooking, 4 serving.
extern int panipuri_levels;
// Index (0 to 10) of the language chosen last in the language popup during this run.
extern int LanguageID;
// The store, kept by the language popup while it stores the choice.
extern eng::KeyValueStore* set_language;
// Rate-us gate of the serving stage: 2 open, anything else closed.
extern int get_rateus_item;
// Whether the sound is switched on (not stored: every start begins with sound on).
extern bool is_music_on;
// Direction in which the in-stage settings panel unfolds: 1 down, 2 up, 3 right, 4 left.
extern int setting_panel_open_mode;
// The most recently created settings panel of each screen.
extern Setting_Playarea* setting_panel_v;
extern Setting_Playarea* setting_panel_c;
extern Setting_Playarea* setting_panel_m;
extern Setting_Playarea* setting_panel_d;
extern Baby_setting_panel* Mainscreen_setting;
// Native-interface path of the app's activity class.
extern const char* AppActivityClassName;

// Stored keys.
inline constexpr const char* kKeyFirstRun = "temp";
inline constexpr const char* kKeyUnlockedStage = "panipuri_level";
inline constexpr const char* kKeyLvl = "lvl";
inline constexpr const char* kKeyLanguage = "set_language";
inline constexpr const char* kKeyRated = "chack_lock_level";

// Stage numbers.
enum Stage { kStageShopping = 1, kStageCutting = 2, kStageCooking = 3, kStageServing = 4 };

// Writes a stored integer and flushes the store at once, as every write of the game does.
void storeInteger(const char* key, int value);
int storedInteger(const char* key);

// Completing stage `panipuri_levels` unlocks the next one, but only when it was the highest unlocked.
void unlockNextStage();

// Puts every variable back to its value at process start (the tests boot the game many times).
void resetSharedState();
