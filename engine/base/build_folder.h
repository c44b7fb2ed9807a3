// The build folder a program or a test runs from, found beside its executable, so that no built file has
// to carry the build folder's path: an installed program, which finds its files in its own prefix, names
// no folder of the machine it was built on.
#pragma once

#include <string>

namespace eng {

// The nearest of the executable's folder and the two above it that holds the build's CMakeCache.txt and
// its asset folder; empty when the program does not run from a build folder (installed, or no
// /proc/self/exe).
std::string buildFolder();

}  // namespace eng
