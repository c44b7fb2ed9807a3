package org.panipuri;

/**
 * What the desktop program tells its stand-in activity: the run clock, the scale-factor setting, whether
 * a person is at the window, a way to ask the program to quit, and the exit dialog of its window. The program binds these natives before the
 * activity loads.
 */
final class Host {
    private Host() {}

    /** The program's run clock, in seconds since launch. */
    static native double runClock();

    /** The factor the view scale reports once it is known, and the run-clock time from which it is known. */
    static native double scaleFactor();

    static native double scaleFactorAt();

    /** Whether a person is at the window to answer a question (never in a headless run). */
    static native boolean playerPresent();

    /** Asks the program to end at its next frame; callable from any thread. */
    static native void quit();

    /** Whether debug lines are shown (--verbose). */
    static native boolean verbose();

    /**
     * Asks the program's window to draw the exit dialog over the game, and returns at once: false when there
     * is no window to ask in. The dialog's Yes ends the program at its next frame.
     */
    static native boolean openExitDialog();
}
