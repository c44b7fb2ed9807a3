// The one way the game calls the app's activity: one static function per activity method.
// A method the activity lacks makes its call a no-op.
#pragma once

class AdmobHelper {
public:
    AdmobHelper() = delete;

    // Asks "getScaleLevel" and stores the answer in scale_view.
    static void getScale_View();
    static void exitDialog();
    static void moreGames();
    static void MORE_GAME_BUTTON();
    static void rateUs();
    static void shareApp();
    static void showAdFullScreen();
    static void Game_1_clicked();
    static void Game_2_clicked();
    static void Game_3_clicked();
    static void Game_4_clicked();
};
