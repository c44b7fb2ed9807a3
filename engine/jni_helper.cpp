/*
 * Finds static Java methods by class path, name and signature and calls them, through JNI when the
 * process has a JVM environment and otherwise on an in-process double of the activity. A lookup
 * fills a JniMethodInfo, and its env field later decides which of the two routes a call takes.
 * Callers look up first, call with the filled info, and release the class reference last, because
 * the call still needs it. Each lookup is written to the event record, whether or not it
 * succeeded.
 */
#include "engine/jni_helper.h"

#include <mutex>
#include <set>
#include <string>

#include "engine/activity_double.h"
#include "engine/event_record.h"
#include "engine/jvm.h"
#include "engine/log.h"

#ifdef PANIPURI_HAVE_JNI_HEADERS
#include <jni.h>
#endif

namespace eng {
namespace {

// Marks a method resolved against the in-process activity double; its methodID is the method's name.
char doubleMarker;

// Names of the double's methods, kept for the life of the process so a methodID stays valid.
const std::string* internName(const char* method) {
    static std::mutex mutex;
    static std::set<std::string> names;
    std::lock_guard<std::mutex> lock(mutex);
    // Inserting into a std::set never moves its elements, so the address stays good as more names
    // arrive. A repeated name yields the pointer already handed out.
    return &*names.insert(method).first;
}

void recordLookUp(const char* method, bool found) {
    RecordedEvent e;
    e.t = runClock();
    e.kind = EventKind::Activity;
    e.text = method ? method : "";
    e.flag = found;
    EventRecord::instance().add(std::move(e));
}

bool isDouble(const JniMethodInfo& info) {
    // The marker's address is what counts, not its value: no real JNIEnv can share it.
    return info.env == &doubleMarker;
}

#ifdef PANIPURI_HAVE_JNI_HEADERS

bool resolveInJvm(JNIEnv* env, JniMethodInfo& info, const char* classPath, const char* method,
                  const char* signature) {
    jclass cls = env->FindClass(classPath);
    if (!cls || env->ExceptionCheck()) {
        // FindClass leaves its exception pending, and most JNI calls are not allowed until it is
        // cleared.
        env->ExceptionClear();  // NoClassDefFoundError
        if (cls) env->DeleteLocalRef(cls);
        return false;
    }
    jmethodID id = env->GetStaticMethodID(cls, method, signature);
    if (!id || env->ExceptionCheck()) {
        env->ExceptionClear();  // NoSuchMethodError, or the class failed to initialise
        // info is not filled on this path, so the caller could not release the class reference
        // later.
        env->DeleteLocalRef(cls);
        return false;
    }
    info.env = env;
    info.classID = cls;
    info.methodID = id;
    return true;
}

// A Java exception never reaches the game: it is logged and cleared.
void clearCallException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return;
    const std::string what = takeJavaException(env);
    logPrint(kLogWarn, "jni", "an activity method threw %s", what.c_str());
}

#endif

}  // namespace

bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* classPath, const char* method,
                                    const char* signature) {
    // Nothing from an earlier lookup survives a failed one.
    info = JniMethodInfo{};
    bool found = false;
    if (classPath && method && signature) {
#ifdef PANIPURI_HAVE_JNI_HEADERS
        // With a JVM its answer is final: a method missing there is not looked for on the double.
        if (auto* env = static_cast<JNIEnv*>(jvmEnv())) {
            found = resolveInJvm(env, info, classPath, method, signature);
            recordLookUp(method, found);
            return found;
        }
#endif
        if (ActivityDouble* activity = activityDouble(); activity && activity->has(method, signature)) {
            info.env = &doubleMarker;
            info.classID = &doubleMarker;
            info.methodID = const_cast<std::string*>(internName(method));
            found = true;
        }
    }
    recordLookUp(method, found);
    return found;
}

void JniHelper::callStaticVoidMethod(const JniMethodInfo& info) {
    if (!info.env || !info.classID || !info.methodID) return;
    if (isDouble(info)) {
        // The double is fetched anew for the call; if it has gone since the lookup, nothing
        // happens.
        if (ActivityDouble* activity = activityDouble())
            activity->call(*static_cast<std::string*>(info.methodID));
        return;
    }
#ifdef PANIPURI_HAVE_JNI_HEADERS
    auto* env = static_cast<JNIEnv*>(info.env);
    env->CallStaticVoidMethod(static_cast<jclass>(info.classID), static_cast<jmethodID>(info.methodID));
    clearCallException(env);
#endif
}

// A method that throws answers 0, as JNI's own call does when an exception is pending.
bool JniHelper::callStaticFloatMethod(const JniMethodInfo& info, float& result) {
    // result is written only on success; on each false return it keeps the caller's value.
    if (!info.env || !info.classID || !info.methodID) return false;
    if (isDouble(info)) {
        ActivityDouble* activity = activityDouble();
        if (!activity) return false;
        result = activity->call(*static_cast<std::string*>(info.methodID));
        return true;
    }
#ifdef PANIPURI_HAVE_JNI_HEADERS
    auto* env = static_cast<JNIEnv*>(info.env);
    const jfloat value =
        env->CallStaticFloatMethod(static_cast<jclass>(info.classID), static_cast<jmethodID>(info.methodID));
    // The returned value means nothing while an exception is pending, so this check comes before
    // it is used.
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

void JniHelper::deleteLocalClassRef(const JniMethodInfo& info) {
    // The double's classID is the address of a static variable, not a JNI reference, and must not
    // reach DeleteLocalRef.
    if (!info.env || !info.classID || isDouble(info)) return;
#ifdef PANIPURI_HAVE_JNI_HEADERS
    static_cast<JNIEnv*>(info.env)->DeleteLocalRef(static_cast<jclass>(info.classID));
#endif
}

}  // namespace eng
