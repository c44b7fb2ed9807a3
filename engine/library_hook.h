// The game library's load hook (JNI_OnLoad): the JVM calls it when the activity loads the library; a run
// without a JVM has it called by the program. Either way it runs once per process.
#pragma once

namespace eng {

// Called by the hook itself, with the JVM that loaded the library (null without one).
void noteLibraryLoaded(void* javaVm);
bool libraryLoaded();
void* loadedJavaVm();
// Runs the hook unless it already ran.
void runLibraryLoadHookOnce();

}  // namespace eng
