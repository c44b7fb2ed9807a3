// The stand-in for the phone app's activity on the desktop: a small Java class, run in an embedded VM,
// that the game reaches through the native-interface helper like the real one.
#pragma once

#include <string>
#include <vector>

namespace desktop {

// The stand-in's jar, built with the program; empty when the build had no Java compiler.
std::string standInJar();

// Starts the embedded VM with the stand-in activity and the program's own natives bound to it. Loading the
// activity loads the game library, whose load hook the VM then runs. On failure the reason is logged and
// put in *error, no VM runs, and every activity method answers "not found". `extraClassPath` and
// `vmOptions` are added to the VM's (tests add their own classes and -Xcheck:jni).
bool startStandInActivity(std::string* error, const std::vector<std::string>& extraClassPath = {},
                          const std::vector<std::string>& vmOptions = {});

// The exit dialog's question: the stand-in asks it on a thread of its own and waits; the program's main
// loop, where it has a window to ask in, shows it and answers (1 quit, 0 stay). Without one (before
// answerExitQuestions(true), after answerExitQuestions(false)) the question is answered -1 at once.
void answerExitQuestions(bool withWindow);
bool exitQuestionPending();
void answerExitQuestion(int answer);

}  // namespace desktop
