package org.panipuri;

/**
 * What the desktop program tells its stand-in activity: the run clock, the scale-factor setting, whether
 * a person is at the window, and a way to ask the program to quit. The program binds these natives before the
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
     * Asks the player in the program's window whether to quit, and waits for the answer: 1 yes, 0 no, -1 when
     * there is no window to ask in. Called on a thread of the stand-in's own, never the game's.
     */
    static native int askToQuit();
}
