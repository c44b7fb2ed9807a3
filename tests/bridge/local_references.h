// Counts the calling thread's live JNI local references, as the VM's own heap walk reports them (the
// tool interface's JNI-local roots). A leak check that holds whatever a VM build chooses to print.
#pragma once

#include <jni.h>

namespace bridgetest {

// The local references the calling thread holds now, across all of its local frames; -1 when the VM
// offers no heap walk.
int liveLocalReferences(JNIEnv* env);

}  // namespace bridgetest
