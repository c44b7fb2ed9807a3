// The game library's load hook (JNI_OnLoad): the JVM calls it when the activity loads the library; a run
// without a JVM has it called by the program. Either way it runs once per process, and what it leaves (the
// JVM that loaded the library, the one application object) is the process's, handed to every engine.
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

}  // namespace eng
