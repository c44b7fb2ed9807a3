package org.panipuri;

import java.io.Console;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * The desktop stand-in for the phone app's activity. The game calls its public static methods; on the
 * desktop they open nothing: the advertising, sharing, rating and more-games services only say what the
 * app would open. Every method returns at once.
 */
public final class AppActivity {
    static {
        // The program names the game library it runs; loading it makes the VM run the library's load hook.
        String library = System.getProperty("panipuri.library");
        if (library != null && !library.isEmpty()) {
            System.load(library);
        } else {
            System.loadLibrary("panipuri_game");
        }
    }

    /** Set to "yes" or "no" to answer the exit dialog without asking anyone. */
    static final String EXIT_ANSWER_PROPERTY = "panipuri.exitAnswer";

    private static final AtomicBoolean exitDialogOpen = new AtomicBoolean(false);

    private AppActivity() {}

    // Exported by the game library; both do nothing.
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
        Thread dialog = new Thread(AppActivity::askToQuit, "exit-dialog");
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

    private static void askToQuit() {
        try {
            if (confirmQuit()) {
                say("exit dialog: quitting");
                Host.quit();
            } else {
                say("exit dialog: staying");
            }
        } finally {
            exitDialogOpen.set(false);
        }
    }

    private static boolean confirmQuit() {
        String answer = System.getProperty(EXIT_ANSWER_PROPERTY);
        if (answer == null) {
            Console console = System.console();
            if (console == null) {
                say("exit dialog: no terminal to ask on, staying");
                return false;
            }
            answer = console.readLine("Quit panipuri? [y/N] ");
        }
        return answer != null && answer.trim().toLowerCase().startsWith("y");
    }

    // Standard error: standard output carries the program's own summary line.
    private static void say(String what) {
        System.err.println("AppActivity: " + what);
    }
}
