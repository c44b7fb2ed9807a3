package org.panipuri;

import java.util.concurrent.atomic.AtomicBoolean;

/**
 * The desktop stand-in for the phone app's activity. The game calls its public static methods; on the
 * desktop they open nothing: the advertising, sharing, rating and more-games services only say what the
 * app would open, at debug level (shown with --verbose). Every method returns at once; the exit dialog
 * asks in the program's window.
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

    private static final AtomicBoolean exitDialogOpen = new AtomicBoolean(false);

    private AppActivity() {}

    // Bound by the game's load hook; both do nothing.
    public static native void callCppMethod();

    public static native void TimerStart();

    /** The vertical scale factor of the game view: exactly 1.0 while it is not known yet. */
    public static float getScaleLevel() {
        if (Host.runClock() < Host.scaleFactorAt()) return 1.0f;
        return (float) Host.scaleFactor();
    }

    /** Asks whether to quit, on a thread of its own, and ends the program when the player says yes. */
    public static void extiDialog() {
        if (!Host.playerPresent()) {
            say("exit dialog: a headless run has no one to ask, staying");
            return;
        }
        if (!exitDialogOpen.compareAndSet(false, true)) return;  // one dialog at a time
        final boolean verbose = Host.verbose();  // the dialog's thread runs no game to ask
        Thread dialog = new Thread(() -> askToQuit(verbose), "exit-dialog");
        dialog.setDaemon(true);
        dialog.start();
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

    private static void askToQuit(boolean verbose) {
        try {
            if (confirmQuit(verbose)) {
                say(verbose, "exit dialog: quitting");
                Host.quit();
            } else {
                say(verbose, "exit dialog: staying");
            }
        } finally {
            exitDialogOpen.set(false);
        }
    }

    private static boolean confirmQuit(boolean verbose) {
        String answer = System.getProperty(EXIT_ANSWER_PROPERTY);
        if (answer != null) return answer.trim().toLowerCase().startsWith("y");
        // A yes / no box in the program's window; the program's main loop shows it.
        int asked = Host.askToQuit();
        if (asked < 0) say(verbose, "exit dialog: no window to ask in, staying");
        return asked > 0;
    }

    // Debug lines: to standard error with --verbose only (standard output carries the summary line).
    private static void say(String what) {
        say(Host.verbose(), what);
    }

    private static void say(boolean verbose, String what) {
        if (verbose) System.err.println("AppActivity: " + what);
    }
}
