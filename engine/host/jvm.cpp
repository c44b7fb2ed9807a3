#include "engine/host/jvm.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/base/log.h"
#include "engine/host/library_hook.h"

#ifdef PANIPURI_HAVE_JNI_HEADERS
#include <jni.h>
#endif

namespace eng {
namespace {

constexpr const char* kTag = "jvm";

std::atomic<bool> quitRequested{false};

std::mutex outputMutex;
std::string vmOutput;

bool fail(std::string* error, const std::string& why) {
    logAt(kLogWarn, kTag, "no Java VM: %s", why.c_str());
    if (error) *error = why;
    return false;
}

bool exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

#ifdef PANIPURI_HAVE_JNI_HEADERS

using CreateJavaVm = jint (*)(JavaVM**, void**, void*);

std::mutex startMutex;
std::atomic<JavaVM*> runningVm{nullptr};
bool vmCreated = false;  // HotSpot cannot create a second VM in a process

// A thread this module attached is detached again when it ends, unless the VM is gone by then.
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm && runningVm.load() == vm) vm->DetachCurrentThread();
    }
};
thread_local AttachedThread attachedThread;

// Everything the VM prints comes here: kept for takeJvmOutput() and passed on to stderr (never to stdout,
// which carries the program's summary line).
jint JNICALL vmPrint(FILE* /*stream*/, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char buffer[2048];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (n < 0) return n;
    std::string text;
    if (static_cast<size_t>(n) < sizeof buffer) {
        text.assign(buffer, static_cast<size_t>(n));
    } else {
        text.resize(static_cast<size_t>(n));
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    {
        std::lock_guard<std::mutex> lock(outputMutex);
        vmOutput += text;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    return n;
}

std::string joinClassPath(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& e : entries) {
        if (!out.empty()) out += ':';
        out += e;
    }
    return out;
}

void destroy(JavaVM* vm) {
    runningVm.store(nullptr);
    vm->DestroyJavaVM();
}

bool registerNatives(JNIEnv* env, const char* classPath, const std::vector<JvmNative>& natives,
                     std::string* why) {
    if (natives.empty()) return true;
    jclass cls = env->FindClass(classPath);
    if (!cls) {
        *why = std::string("cannot load ") + classPath + ": " + takeJavaException(env);
        return false;
    }
    std::vector<JNINativeMethod> methods;
    for (const JvmNative& n : natives)
        methods.push_back({const_cast<char*>(n.name), const_cast<char*>(n.signature), n.function});
    const jint result = env->RegisterNatives(cls, methods.data(), static_cast<jint>(methods.size()));
    std::string exception = takeJavaException(env);
    env->DeleteLocalRef(cls);
    if (result != JNI_OK) {
        *why = std::string("cannot bind the native methods of ") + classPath + ": " + exception;
        return false;
    }
    return true;
}

#endif  // PANIPURI_HAVE_JNI_HEADERS

}  // namespace

std::string findLibjvm() {
    std::vector<std::string> homes;
    if (const char* home = std::getenv("JAVA_HOME"); home && *home) homes.push_back(home);
    homes.push_back("/usr/lib/jvm/default-java");
    homes.push_back("/usr/lib/jvm/java-17-openjdk-amd64");
    // The interpreter-only VM first, when it is installed (openjdk-17-jre-zero): the activity's few calls
    // need no JIT, and it is a third of the server VM's size (the headless run's peak 37 MB -> 30 MB) and
    // starts sooner.
    for (const std::string& home : homes)
        for (const char* kind : {"/lib/zero/libjvm.so", "/lib/server/libjvm.so"})
            if (exists(home + kind)) return home + kind;
    return {};
}

std::string takeJvmOutput() {
    std::lock_guard<std::mutex> lock(outputMutex);
    std::string out;
    out.swap(vmOutput);
    return out;
}

void requestQuit() {
    quitRequested.store(true);
}
bool takeQuitRequest() {
    return quitRequested.exchange(false);
}

#ifdef PANIPURI_HAVE_JNI_HEADERS

bool startJvm(const JvmConfig& config, std::string* error) {
    std::lock_guard<std::mutex> lock(startMutex);
    if (runningVm.load()) return fail(error, "a Java VM is already running");
    if (vmCreated) return fail(error, "a Java VM cannot be started twice in one process");
    if (config.classPath.empty()) return fail(error, "no class path");
    for (const std::string& entry : config.classPath)
        if (!exists(entry)) return fail(error, "missing class path entry " + entry);
    const std::string libjvm = config.libjvm.empty() ? findLibjvm() : config.libjvm;
    if (libjvm.empty()) return fail(error, "no libjvm found (set JAVA_HOME)");

    // Kept open for the rest of the process: the VM's threads run its code.
    void* handle = ::dlopen(libjvm.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        return fail(error, "cannot open " + libjvm + ": " + (why ? why : "unknown error"));
    }
    ::dlerror();  // clears any earlier failure, so that the one read below is this look-up's
    auto create = reinterpret_cast<CreateJavaVm>(::dlsym(handle, "JNI_CreateJavaVM"));
    if (!create) {
        // Taken so no later dlerror() reports it; the library is not a VM, so it is let go.
        ::dlerror();
        ::dlclose(handle);
        return fail(error, libjvm + " has no JNI_CreateJavaVM");
    }

    std::vector<std::string> strings = {
        "-Djava.class.path=" + joinClassPath(config.classPath),
        config.gameLibrary.empty() ? "-Dpanipuri.gameInHost=true"
                                   : "-Dpanipuri.library=" + config.gameLibrary,
        "-Xrs",  // the program keeps its own signal handling (Ctrl-C, SIGTERM)
        // The VM runs a few static calls of the activity: sized for that, to keep the program's memory
        // down (the caller's options come after these and win, but a second collector is refused).
        "-XX:+UseSerialGC",  // no G1 regions, remembered sets and worker threads: 0.7 MB less
        "-Xmx16m",           // the activity holds under 1 MB of objects; 0.7 MB less
        "-Xint",             // no JIT compilers or their threads: 3 MB less, and it starts sooner
        "-Xshare:off",       // the classes loaded, not the archive mapped: 5.5 MB less, 16 ms slower start
        "-XX:StringTableSize=1009",  // a table for the few strings interned, grown when needed: 0.5 MB less
        "-XX:-UsePerfData",          // no statistics file in /tmp for each run
    };
    strings.insert(strings.end(), config.options.begin(), config.options.end());
    std::vector<JavaVMOption> options;
    for (std::string& s : strings)
        options.push_back({s.data(), nullptr});
    options.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&vmPrint)});
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_6;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    vmCreated = true;
    const jint created = create(&vm, reinterpret_cast<void**>(&env), &args);
    if (created != JNI_OK || !vm || !env)
        return fail(error, "JNI_CreateJavaVM failed with " + std::to_string(created));

    std::string why;
    if (!config.nativesClass.empty() &&
        !registerNatives(env, config.nativesClass.c_str(), config.natives, &why)) {
        destroy(vm);
        return fail(error, why);
    }
    if (!config.activityClass.empty()) {
        // Loading initialises the class. Its static initialiser loads the game library named, and the VM
        // runs that library's load hook; with the game in this program it loads nothing, and the program's
        // own hook runs here.
        jclass activity = env->FindClass(config.activityClass.c_str());
        if (!activity) {
            why = "cannot load " + config.activityClass + ": " + takeJavaException(env);
            destroy(vm);
            return fail(error, why);
        }
        env->DeleteLocalRef(activity);
        if (config.gameLibrary.empty() && !runLibraryLoadHookWithVm(vm)) {
            why = "the game's load hook could not bind the natives of " + config.activityClass;
            destroy(vm);
            return fail(error, why);
        }
    }
    runningVm.store(vm);
    return true;
}

void stopJvm() {
    std::lock_guard<std::mutex> lock(startMutex);
    if (JavaVM* vm = runningVm.load()) destroy(vm);
}

bool jvmRunning() {
    return runningVm.load() != nullptr;
}

void* javaVm() {
    return runningVm.load();
}

void* jvmEnv() {
    JavaVM* vm = runningVm.load();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    const jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (got == JNI_OK) return env;
    if (got != JNI_EDETACHED) return nullptr;
    JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("panipuri-native"), nullptr};
    if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
    attachedThread.vm = vm;
    return env;
}

bool bindNatives(void* rawVm, const char* classPath, const std::vector<JvmNative>& natives,
                 std::string* error) {
    auto* vm = static_cast<JavaVM*>(rawVm);
    JNIEnv* env = nullptr;
    std::string why;
    if (!vm) {
        why = "no Java VM to bind natives in";
    } else if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK || !env) {
        why = "this thread is not attached to the Java VM";
    } else if (registerNatives(env, classPath, natives, &why)) {
        return true;
    }
    if (error) *error = why;
    return false;
}

std::string takeJavaException(void* rawEnv) {
    JNIEnv* env = static_cast<JNIEnv*>(rawEnv);
    if (!env || !env->ExceptionCheck()) return {};
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string text = "a Java exception";
    if (!thrown) return text;
    jclass cls = env->GetObjectClass(thrown);
    jmethodID toString = cls ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (toString) {
        auto described = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
        } else if (described) {
            if (const char* chars = env->GetStringUTFChars(described, nullptr)) {
                text = chars;
                env->ReleaseStringUTFChars(described, chars);
            } else if (env->ExceptionCheck()) {
                env->ExceptionClear();
            }
        }
        if (described) env->DeleteLocalRef(described);
    }
    if (cls) env->DeleteLocalRef(cls);
    env->DeleteLocalRef(thrown);
    return text;
}

#else  // built without the JDK's headers: the VM never runs

bool startJvm(const JvmConfig&, std::string* error) {
    return fail(error, "this build has no Java VM support (no JDK headers at build time)");
}
void stopJvm() {}
bool bindNatives(void*, const char*, const std::vector<JvmNative>&, std::string* error) {
    if (error) *error = "this build has no Java VM support (no JDK headers at build time)";
    return false;
}
bool jvmRunning() {
    return false;
}
void* javaVm() {
    return nullptr;
}
void* jvmEnv() {
    return nullptr;
}
std::string takeJavaException(void*) {
    return {};
}

#endif

}  // namespace eng
