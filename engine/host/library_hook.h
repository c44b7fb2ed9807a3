// The game's load hook (JNI_OnLoad): the JVM calls it when the activity loads the game library; a program
// with the game inside calls it itself, with the JVM it started (which then loads no library) or without
// one. It makes the application object once per process, and binds the activity's natives in each JVM it
// is given; what it leaves (the JVM it first ran with, the one application object) is the process's,
// handed to every engine.
#pragma once

namespace eng {

class Application;

// Called by the hook itself, with the JVM that loaded the library (null without one) and the application
// object it made.
void noteLibraryLoaded(void* javaVm, Application* app);
bool libraryLoaded();
void* loadedJavaVm();
Application* loadedApplication();
// Runs the hook unless it already ran.
void runLibraryLoadHookOnce();
// Runs the hook with the JVM (a JavaVM*) this program started, once the activity class is loaded: false when
// the hook failed (it could not bind the activity's natives); true when there is no hook (no game linked in).
bool runLibraryLoadHookWithVm(void* javaVm);

}  // namespace eng
