// A process killed in the middle of flushing must leave a store file that loads cleanly, holding either
// the values before or after some flush.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/base/event_record.h"
#include "engine/base/log.h"
#include "engine/engine.h"
#include "engine/store/store.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKills = 250;
constexpr int kFillers = 40;  // makes each file a few kilobytes, so kills land inside writes too

std::string filler(int i) {
    return "filler_" + std::to_string(i);
}

// Flushes ever newer values; tells the parent through `ready` once the first flush is done, so that the
// kill lands among the writes that follow however slowly the child got going.
[[noreturn]] void flushForever(const std::string& dir, int start, int ready) {
    alarm(10);  // never outlive a parent that died
    eng::Engine engine;
    engine.setStderrPriority(100);
    engine.record().setKeeping(false);
    eng::Store& store = engine.store();
    store.open(dir);
    for (int v = start;; ++v) {
        store.setInteger("a", v);
        for (int i = 0; i < kFillers; ++i)
            store.setInteger(filler(i).c_str(), v);
        store.setInteger("z", -v);
        store.flush();
        if (v == start) {
            const char byte = 1;
            (void)!write(ready, &byte, 1);
        }
    }
}

TEST(StoreKill, KilledFlushesLeaveOldOrNewContents) {
    std::string tmpl = (fs::temp_directory_path() / "panipuri-kill-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;

    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    int last = 0;      // the value the file held after the previous kill (0: no file yet)
    int advanced = 0;  // kills after which the file held a newer value
    for (int k = 0; k < kKills; ++k) {
        const int start = last + 1;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) flushForever(dir, start, ready[1]);
        close(ready[1]);  // so that a child dying early ends the read
        char byte = 0;
        const ssize_t got = read(ready[0], &byte, 1);
        close(ready[0]);
        ASSERT_EQ(got, 1) << "kill " << k << ": the child never flushed";
        usleep(static_cast<useconds_t>(delayUs(rng)));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own, status " << status;

        eng::Engine engine;
        engine.setStderrPriority(100);
        eng::Store& store = engine.store();
        store.open(dir);
        for (const auto& e : engine.record().events()) {
            ASSERT_FALSE(e.kind == eng::EventKind::Log && e.priority >= eng::kLogWarn)
                << "kill " << k << ": " << e.text;
        }
        // Opening cleared what the killed flush left.
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            ASSERT_TRUE(name == "panipuri.store" || name == "panipuri.store.lock")
                << "kill " << k << ": " << name;
        }
        if (!fs::exists(store.filePath())) {
            ASSERT_EQ(last, 0) << "kill " << k << ": the store file disappeared";
            continue;
        }
        const int a = store.integer("a");
        ASSERT_TRUE(a == last || a >= start) << "kill " << k << ": a=" << a << " last=" << last;
        ASSERT_EQ(store.integer("z"), -a) << "kill " << k;
        ASSERT_EQ(store.values().size(), static_cast<size_t>(kFillers + 2)) << "kill " << k;
        for (int i = 0; i < kFillers; ++i)
            ASSERT_EQ(store.integer(filler(i).c_str()), a);
        if (a != last) ++advanced;
        last = a;
    }
    // Every child had flushed before it was killed, so every kill found a newer value.
    EXPECT_EQ(advanced, kKills);
    fs::remove_all(dir);
}

}  // namespace
