package org.panipuri.test;

import org.panipuri.AppActivity;

/** Static methods the bridge tests call through the native-interface helper, beside the stand-in activity. */
public final class BridgeProbe {
    private static int calls;

    private BridgeProbe() {}

    public static synchronized void count() {
        calls++;
    }

    public static synchronized float calls() {
        return calls;
    }

    public static float ninetyPercent() {
        return 0.9f;
    }

    public static void throwsNow() {
        throw new IllegalStateException("thrown by the probe");
    }

    public static float throwsFromFloat() {
        throw new IllegalStateException("thrown by the probe's float");
    }

    /** Calls the activity's two natives, bound by the game's load hook: 1 when both resolved, -1 if not. */
    public static float callActivityNatives() {
        try {
            AppActivity.callCppMethod();
            AppActivity.TimerStart();
            return 1.0f;
        } catch (UnsatisfiedLinkError e) {
            return -1.0f;
        }
    }

    /** Loads and initialises the activity class again, as a second activity would. */
    public static void loadActivityAgain() {
        try {
            Class.forName("org.panipuri.AppActivity", true, BridgeProbe.class.getClassLoader());
        } catch (ClassNotFoundException e) {
            throw new IllegalStateException(e);
        }
    }

    /**
     * The phone's way in: the activity loads the game library named by "panipuri.library", whose load hook
     * binds the natives. Run by the JDK's launcher; prints the result of calling them and exits with 0 when
     * both resolved.
     */
    public static void main(String[] args) {
        float called = callActivityNatives();
        System.out.println(called > 0 ? "natives bound" : "natives not bound");
        System.exit(called > 0 ? 0 : 1);
    }

    public static float liveThreads() {
        return Thread.getAllStackTraces().size();
    }

    public static void answerExitYes() {
        System.setProperty("panipuri.exitAnswer", "yes");
    }

    public static void answerExitNo() {
        System.setProperty("panipuri.exitAnswer", "no");
    }

    /** The activity's exit dialogs still open: their threads ("exit-dialog") alive. */
    public static float openExitDialogs() {
        int open = 0;
        for (Thread t : Thread.getAllStackTraces().keySet())
            if (t.isAlive() && t.getName().equals("exit-dialog")) ++open;
        return open;
    }
}
