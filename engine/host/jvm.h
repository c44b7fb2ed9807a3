// The embedded Java VM that holds the app's activity on the desktop.
//
// libjvm is opened when the VM starts (dlopen), so the program runs without a JDK. Whenever the VM does not
// run (no libjvm, a failed start, a missing jar, --no-jvm), every activity look-up answers "not found".
// One VM per process: once stopped, it cannot be started again.
#pragma once

#include <string>
#include <vector>

namespace eng {

// A native method bound to a C++ function. The function has JNI's C calling convention: it takes the
// JNIEnv* and the jclass first (both may be declared as void*), then the Java arguments.
struct JvmNative {
    const char* name;
    const char* signature;  // JNI notation, "()D"
    void* function;
};

struct JvmConfig {
    std::vector<std::string> classPath;  // jars and class folders; each must exist
    // The game library the activity loads, handed to Java as the system property "panipuri.library".
    // Empty: the game is in this program. The activity then loads no library (the system property
    // "panipuri.gameInHost" tells it so), and the start runs the program's own load hook with the VM once
    // the activity class is loaded, which binds the activity's natives: the VM and the program share one
    // game.
    std::string gameLibrary;
    std::string libjvm;                // empty: found by findLibjvm()
    std::vector<std::string> options;  // more VM options ("-Xcheck:jni", "-Dname=value")
    // Natives bound before the activity loads, on a class that loads without the game library.
    std::string nativesClass;
    std::vector<JvmNative> natives;
    // Slash-separated; loaded last, so its static initialiser (which loads the game library) runs then.
    std::string activityClass;
};

// Starts the VM and loads the activity class. On failure nothing is left running, the reason is logged
// and put in *error, and every look-up keeps answering "not found".
bool startJvm(const JvmConfig& config, std::string* error);
void stopJvm();
bool jvmRunning();

// Binds `natives` to the class `classPath` (slash-separated) of the VM `javaVm` (a JavaVM*), from a thread
// the VM knows (the one that created it, or one inside a call from Java, such as the load hook's). False,
// with the reason in *error, when the class or one of the methods is missing, or no VM is given.
bool bindNatives(void* javaVm, const char* classPath, const std::vector<JvmNative>& natives,
                 std::string* error);

// JavaVM* of the running VM, or null.
void* javaVm();
// JNIEnv* of the calling thread, or null when no VM runs. A thread that is not attached yet is attached
// (as a daemon) and detached again when it ends.
void* jvmEnv();

// Clears the pending Java exception of the thread whose JNIEnv* this is, and answers its description
// ("java.lang.IllegalStateException: ..."); empty when none was pending.
std::string takeJavaException(void* env);

// The libjvm a start would open: $JAVA_HOME's, then the usual JDK folders; empty when there is none.
std::string findLibjvm();
// Everything the VM itself printed since the last call (its warnings, and -Xcheck:jni's reports). It is
// also passed on to stderr.
std::string takeJvmOutput();

// The activity's "quit": callable from any thread. The program's main loop takes the request and ends the
// director on the main thread.
void requestQuit();
bool takeQuitRequest();

}  // namespace eng
