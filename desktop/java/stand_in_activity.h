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

// The exit dialog: the stand-in asks the program for it and returns at once; the program's window, where
// there is one (between acceptExitDialogs(true) and acceptExitDialogs(false)), takes the request at the
// end of the frame and draws the dialog over the game. Without one the stand-in is told so and stays.
void acceptExitDialogs(bool withWindow);
// Answers true once for each request since the last call.
bool takeExitDialogRequest();

}  // namespace desktop
