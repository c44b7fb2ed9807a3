package org.panipuri;

import java.util.Locale;

/**
 * The desktop stand-in for the phone app's activity. The game calls its public static methods; on the
 * desktop they open nothing: the advertising, sharing, rating and more-games services only say what the
 * app would open, at debug level (shown with --verbose). Every method returns at once; the exit dialog
 * is drawn by the program's window over the game, which goes on under it.
 */
public final class AppActivity {
    static {
        // The desktop program holds the game itself: it says so, and binds the natives once this class is
        // loaded. Otherwise the game library is loaded (the one named, if any), and its load hook, which
        // the VM runs, binds them.
        if (!Boolean.getBoolean("panipuri.gameInHost")) {
            String library = System.getProperty("panipuri.library");
            if (library != null && !library.isEmpty()) {
                System.load(library);
            } else {
                System.loadLibrary("panipuri_game");
            }
        }
    }

    /** Set to "yes" or "no" to answer the exit dialog without asking anyone. */
    static final String EXIT_ANSWER_PROPERTY = "panipuri.exitAnswer";

    private AppActivity() {}

    // Bound by the game's load hook; both do nothing.
    public static native void callCppMethod();

    public static native void TimerStart();

    /** The vertical scale factor of the game view: exactly 1.0 while it is not known yet. */
    public static float getScaleLevel() {
        if (Host.runClock() < Host.scaleFactorAt()) return 1.0f;
        return (float) Host.scaleFactor();
    }

    /** Opens the exit dialog in the program's window; its Yes ends the program at the next frame. */
    public static void extiDialog() {
        if (!Host.playerPresent()) {
            say("exit dialog: a headless run has no one to ask, staying");
            return;
        }
        String answer = System.getProperty(EXIT_ANSWER_PROPERTY);
        if (answer != null) {
            if (answer.trim().toLowerCase(Locale.ROOT).startsWith("y")) {
                say("exit dialog: answered yes, quitting");
                Host.quit();
            } else {
                say("exit dialog: answered no, staying");
            }
            return;
        }
        if (!Host.openExitDialog()) say("exit dialog: no window to ask in, staying");
    }

    public static void moreGames() {
        say("would open the more-games page");
    }

    public static void MORE_GAME_BUTTON() {
        say("would open the more-games page (settings button)");
    }

    public static void rateUs() {
        say("would open the store page to rate the game");
    }

    public static void shareApp() {
        say("would open the share sheet");
    }

    public static void showFullAd() {
        say("would show a full-screen ad");
    }

    public static void Game_1_clicked() {
        say("stage 1 chosen");
    }

    public static void Game_2_clicked() {
        say("stage 2 chosen");
    }

    public static void Game_3_clicked() {
        say("stage 3 chosen");
    }

    public static void Game_4_clicked() {
        say("stage 4 chosen");
    }

    // Debug lines: to standard error with --verbose only (standard output carries the summary line).
    private static void say(String what) {
        if (Host.verbose()) System.err.println("AppActivity: " + what);
    }
}
