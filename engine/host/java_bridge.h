// The native-interface helper: finds a public static method of a Java class and calls it.
//
// On the desktop the class lives in an embedded JVM; without one every look-up answers "not found".
// On success the caller calls the method and then deletes the class reference it was handed; on failure
// the helper has already deleted whatever it made and cleared the pending Java exception. A Java exception
// raised by a call is cleared. Every look-up, found or not, is recorded as an activity event.
#pragma once

namespace eng {

// The three handles of a resolved method, opaque to the game.
struct JavaMethod {
    void* env = nullptr;       // the calling thread's JNIEnv
    void* classRef = nullptr;  // a local reference to the class
    void* method = nullptr;    // the static method
};

class JavaBridge {
public:
    // classPath is slash-separated ("org/panipuri/AppActivity"); signature in JNI notation ("()V").
    static bool findStatic(JavaMethod& info, const char* classPath, const char* method,
                           const char* signature);
    static void callVoid(const JavaMethod& info);
    // Answers false, leaving `result` as it was, when the method threw: the game then keeps what it had.
    static bool callFloat(const JavaMethod& info, float& result);
    static void releaseClass(const JavaMethod& info);
};

}  // namespace eng
