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

    /** Calls the activity's two natives, exported by the game library: 1 when both resolved, -1 if not. */
    public static float callActivityNatives() {
        try {
            AppActivity.callCppMethod();
            AppActivity.TimerStart();
            return 1.0f;
        } catch (UnsatisfiedLinkError e) {
            return -1.0f;
        }
    }

    /** Loads the game library a second time, as a second activity would. */
    public static void loadGameLibraryAgain() {
        System.load(System.getProperty("panipuri.library"));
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
}
