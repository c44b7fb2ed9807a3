/*
 * Finds and calls static methods of the Java activity, through JNI when there is a JVM and
 * otherwise through the running engine's in-process double. findStatic fills a JavaMethod that the
 * call methods take, and its env field tells which of the two it belongs to. Each lookup made
 * while an engine is running is recorded, found or not. A JVM class reference belongs to the
 * caller until it is handed to releaseClass.
 */
#include "engine/platform/java_bridge.h"

#include <string>

#include "engine/engine.h"
#include "engine/platform/activity_double.h"
#include "engine/platform/event_record.h"
#include "engine/platform/jvm.h"
#include "engine/platform/log.h"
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

void recordLookUp(const char* method, bool found) {
    Engine* engine = Engine::runningOrNull();
    if (!engine) return;
    RecordedEvent e;
    e.t = engine->director().runTime();
    e.kind = EventKind::Activity;
    e.text = method ? method : "";
    e.flag = found;
    engine->record().add(std::move(e));
}

bool isDouble(const JavaMethod& info) {
    // Only the marker's address matters; no JNIEnv can share it.
    return info.env == &doubleMarker;
}

#ifdef PANIPURI_HAVE_JNI_HEADERS

bool resolveInJvm(JNIEnv* env, JavaMethod& info, const char* classPath, const char* method,
                  const char* signature) {
    jclass cls = env->FindClass(classPath);
    if (!cls || env->ExceptionCheck()) {
        // The pending exception must be cleared before further lookups, as most JNI calls are not
        // allowed while one is waiting.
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
    // A local reference, valid only on this thread and, at the latest, until control returns to
    // Java.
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
    // Reset first, so a failed lookup leaves an empty record that the call methods turn away.
    info = JavaMethod{};
    bool found = false;
    if (classPath && method && signature) {
#ifdef PANIPURI_HAVE_JNI_HEADERS
        if (auto* env = static_cast<JNIEnv*>(jvmEnv())) {
            found = resolveInJvm(env, info, classPath, method, signature);
            recordLookUp(method, found);
            // With a JVM its answer is final: the double is not tried even when the method was
            // missing.
            return found;
        }
#endif
        if (ActivityDouble* activity = activityDouble(); activity && activity->has(method, signature)) {
            info.env = &doubleMarker;
            info.classRef = &doubleMarker;
            // Points to the name string kept by the double, which the call methods cast back and
            // pass to it.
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
        // Fetched afresh for each call; with no engine running on this thread the call does
        // nothing.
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
    // Writes result only when it answers true, so on false the caller's value stands.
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
    // Checked before value is used, since JNI gives it no meaning when the method threw.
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
    // The double's classRef is the marker, not a JVM reference, and must not reach DeleteLocalRef.
    // A released info still holds its old pointer, so it must not be used for calls again.
    if (!info.env || !info.classRef || isDouble(info)) return;
#ifdef PANIPURI_HAVE_JNI_HEADERS
    static_cast<JNIEnv*>(info.env)->DeleteLocalRef(static_cast<jclass>(info.classRef));
#endif
}

}  // namespace eng
