#include "engine/host/java_bridge.h"

#include <string>
#include <vector>

#include "engine/base/event_record.h"
#include "engine/base/log.h"
#include "engine/engine.h"
#include "engine/host/activity_double.h"
#include "engine/host/jvm.h"
#include "engine/scene/director.h"

#ifdef PANIPURI_HAVE_JNI_HEADERS
#include <jni.h>
#endif

namespace eng {
namespace {

// Marks a method resolved against the in-process activity double; its method is the method's name.
char doubleMarker;

// The activity's calls serve the game of the engine running on this thread.
ActivityDouble* activityDouble() {
    Engine* engine = Engine::runningOrNull();
    return engine ? engine->activityDouble() : nullptr;
}

// Every look-up is an activity event; one event per thread is reused, so that a look-up made every frame
// (the scale polling) allocates nothing.
void recordLookUp(const char* method, bool found) {
    Engine* engine = Engine::runningOrNull();
    if (!engine || !engine->record().listening()) return;
    thread_local RecordedEvent e;
    e.t = engine->director().runTime();
    e.kind = EventKind::Activity;
    e.text.assign(method ? method : "");
    e.flag = found;
    engine->record().add(static_cast<const RecordedEvent&>(e));
}

bool isDouble(const JavaMethod& info) {
    return info.env == &doubleMarker;
}

#ifdef PANIPURI_HAVE_JNI_HEADERS

// Methods the JVM of this thread has answered "not found" for: a class does not gain methods, and the
// class path does not change while a VM runs, so the answer stands and is given again without asking
// (the game asks for an absent method every frame until it has a scale factor).
struct AbsentMethod {
    void* env;
    std::string classPath, method, signature;
};
thread_local std::vector<AbsentMethod> absentMethods;

bool knownAbsent(void* env, const char* classPath, const char* method, const char* signature) {
    for (const AbsentMethod& a : absentMethods)
        if (a.env == env && a.method == method && a.classPath == classPath && a.signature == signature)
            return true;
    return false;
}

bool resolveInJvm(JNIEnv* env, JavaMethod& info, const char* classPath, const char* method,
                  const char* signature) {
    jclass cls = env->FindClass(classPath);
    if (!cls || env->ExceptionCheck()) {
        env->ExceptionClear();  // NoClassDefFoundError
        if (cls) env->DeleteLocalRef(cls);
        return false;
    }
    jmethodID id = env->GetStaticMethodID(cls, method, signature);
    if (!id || env->ExceptionCheck()) {
        env->ExceptionClear();  // NoSuchMethodError, or the class failed to initialise
        env->DeleteLocalRef(cls);
        return false;
    }
    info.env = env;
    info.classRef = cls;
    info.method = id;
    return true;
}

// A Java exception never reaches the game: it is logged and cleared.
void clearCallException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return;
    const std::string what = takeJavaException(env);
    logAt(kLogWarn, "jni", "an activity method threw %s", what.c_str());
}

#endif

}  // namespace

bool JavaBridge::findStatic(JavaMethod& info, const char* classPath, const char* method,
                            const char* signature) {
    info = JavaMethod{};
    bool found = false;
    if (classPath && method && signature) {
#ifdef PANIPURI_HAVE_JNI_HEADERS
        if (auto* env = static_cast<JNIEnv*>(jvmEnv())) {
            found = !knownAbsent(env, classPath, method, signature) &&
                    resolveInJvm(env, info, classPath, method, signature);
            if (!found && !knownAbsent(env, classPath, method, signature))
                absentMethods.push_back({env, classPath, method, signature});
            recordLookUp(method, found);
            return found;
        }
#endif
        if (ActivityDouble* activity = activityDouble(); activity && activity->has(method, signature)) {
            info.env = &doubleMarker;
            info.classRef = &doubleMarker;
            info.method = const_cast<std::string*>(activity->keepName(method));
            found = true;
        }
    }
    recordLookUp(method, found);
    return found;
}

void JavaBridge::callVoid(const JavaMethod& info) {
    if (!info.env || !info.classRef || !info.method) return;
    if (isDouble(info)) {
        if (ActivityDouble* activity = activityDouble())
            activity->call(*static_cast<std::string*>(info.method));
        return;
    }
#ifdef PANIPURI_HAVE_JNI_HEADERS
    auto* env = static_cast<JNIEnv*>(info.env);
    env->CallStaticVoidMethod(static_cast<jclass>(info.classRef), static_cast<jmethodID>(info.method));
    clearCallException(env);
#endif
}

// A method that throws answers 0, as JNI's own call does when an exception is pending.
bool JavaBridge::callFloat(const JavaMethod& info, float& result) {
    if (!info.env || !info.classRef || !info.method) return false;
    if (isDouble(info)) {
        ActivityDouble* activity = activityDouble();
        if (!activity) return false;
        result = activity->call(*static_cast<std::string*>(info.method));
        return true;
    }
#ifdef PANIPURI_HAVE_JNI_HEADERS
    auto* env = static_cast<JNIEnv*>(info.env);
    const jfloat value =
        env->CallStaticFloatMethod(static_cast<jclass>(info.classRef), static_cast<jmethodID>(info.method));
    if (env->ExceptionCheck()) {
        clearCallException(env);
        return false;
    }
    result = value;
    return true;
#else
    return false;
#endif
}

void JavaBridge::releaseClass(const JavaMethod& info) {
    if (!info.env || !info.classRef || isDouble(info)) return;
#ifdef PANIPURI_HAVE_JNI_HEADERS
    static_cast<JNIEnv*>(info.env)->DeleteLocalRef(static_cast<jclass>(info.classRef));
#endif
}

}  // namespace eng
