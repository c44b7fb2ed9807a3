/*
 * Counts the JNI local references the calling thread holds, by walking the heap's roots through
 * the VM's tool interface. liveLocalReferences finds the thread's id, then the walk hands each
 * root to countRoot, which adds up those of that thread. It answers -1 when the interface or the
 * walk fails, so callers check for that before comparing counts.
 */
#include "tests/bridge/local_references.h"

#include <jvmti.h>

#include <cstring>

namespace bridgetest {
namespace {

struct Count {
    jlong threadId = 0;
    int references = 0;
};

jint JNICALL countRoot(jvmtiHeapReferenceKind kind, const jvmtiHeapReferenceInfo* info, jlong, jlong, jlong,
                       jlong*, jlong*, jint, void* data) {
    auto* count = static_cast<Count*>(data);
    if (kind == JVMTI_HEAP_REFERENCE_JNI_LOCAL && info && info->jni_local.thread_id == count->threadId)
        ++count->references;
    // Roots are all that is asked: the walk goes no further into the heap.
    return 0;
}

jvmtiEnv* toolInterface(JNIEnv* env) {
    // Asking the VM again would create another tool environment, so one is kept for the process,
    // and so is a null from a failed first try.
    static jvmtiEnv* tool = [env]() -> jvmtiEnv* {
        JavaVM* vm = nullptr;
        if (env->GetJavaVM(&vm) != JNI_OK) return nullptr;
        jvmtiEnv* t = nullptr;
        if (vm->GetEnv(reinterpret_cast<void**>(&t), JVMTI_VERSION_1_2) != JNI_OK) return nullptr;
        jvmtiCapabilities wanted;
        std::memset(&wanted, 0, sizeof wanted);
        wanted.can_tag_objects = 1;  // what FollowReferences needs
        if (t->AddCapabilities(&wanted) != JVMTI_ERROR_NONE) return nullptr;
        return t;
    }();
    return tool;
}

// java.lang.Thread.currentThread().getId(), in a frame of its own so that it leaves nothing behind.
jlong currentThreadId(JNIEnv* env) {
    if (env->PushLocalFrame(4) != JNI_OK) return -1;
    jlong id = -1;
    jclass threadClass = env->FindClass("java/lang/Thread");
    jmethodID current = env->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;");
    jmethodID getId = env->GetMethodID(threadClass, "getId", "()J");
    jobject thread = env->CallStaticObjectMethod(threadClass, current);
    if (!env->ExceptionCheck() && thread) {
        const jlong answer = env->CallLongMethod(thread, getId);
        // The result of a call that threw means nothing, so the id then stays -1.
        if (!env->ExceptionCheck()) id = answer;
    }
    env->ExceptionClear();
    env->PopLocalFrame(nullptr);
    return id;
}

}  // namespace

int liveLocalReferences(JNIEnv* env) {
    jvmtiEnv* tool = toolInterface(env);
    if (!tool) return -1;
    Count count;
    // Must come before the walk, since heap callbacks may not call JNI.
    count.threadId = currentThreadId(env);
    jvmtiHeapCallbacks callbacks;
    // Callbacks left null are not called.
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.heap_reference_callback = &countRoot;
    // A null starting object makes the walk begin at the roots.
    if (tool->FollowReferences(0, nullptr, nullptr, &callbacks, &count) != JVMTI_ERROR_NONE) return -1;
    return count.references;
}

}  // namespace bridgetest
