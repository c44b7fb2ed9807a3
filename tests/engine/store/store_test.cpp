/*
 * Checks how the integer store loads, keeps and rewrites its text file, using real folders, links,
 * pipes and child processes. A typical test prepares the file in a temporary folder, opens a store
 * on it, sets a value, flushes, and then looks at the bytes on disk and at what the engine
 * recorded. Opening reads the file; a successful flush replaces it and leaves the store holding
 * the folder's lock, so the order in which stores open, flush and are destroyed decides which of
 * them may save. Stores made on one engine share its event record, which is why some tests clear
 * it before they count warnings. The last tests cover the default folder and a keeping that copies
 * the file elsewhere.
 */
#include "engine/store/store.h"
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/base/event_record.h"
#include "engine/base/log.h"
#include "tests/engine/engine_fixture.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using eng::EventKind;
using eng::Store;

namespace {

using Values = std::map<std::string, int>;

// Gives each test a folder and an engine of its own: the framework builds a new fixture for every
// test, so the event record starts without the events of earlier ones.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "panipuri-store-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in tmpl itself, so the folder is known only
        // after this call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // Keeps the warnings that many tests provoke off the terminal; they still reach the
        // record, which is where the helpers below count them.
        engine_.setStderrPriority(kQuiet);
    }
    void TearDown() override { fs::remove_all(dir_); }
    eng::Engine& engine() const { return engine_; }

    void writeFile(const fs::path& path, const std::string& content) {
        std::ofstream out(path, std::ios::binary);
        out << content;
    }
    // Binary, like writeFile, so that carriage returns and zero bytes come back as they lie on
    // disk and whole files can be compared.
    std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Counts log events of warning priority and above since the record was last cleared, whichever
    // store on this engine caused them.
    int warnings() const {
        int n = 0;
        for (const auto& e : engine().record().events()) {
            if (e.kind == EventKind::Log && e.priority >= eng::kLogWarn) ++n;
        }
        return n;
    }
    std::vector<eng::RecordedEvent> eventsOf(EventKind kind) const {
        std::vector<eng::RecordedEvent> out;
        for (const auto& e : engine().record().events()) {
            if (e.kind == kind) out.push_back(e);
        }
        return out;
    }

    // The temporary files a flush left behind.
    std::vector<std::string> temporaries() const {
        std::vector<std::string> out;
        // Goes into subfolders too, since a store reached through a symlink may be written beside
        // its target. Folders count as well as files, and the match is anywhere in the name.
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp") != std::string::npos || name.find(".new") != std::string::npos)
                out.push_back(name);
        }
        return out;
    }
    // Looks at log events of every priority, so it finds plain notices as well as warnings.
    bool logged(const std::string& part) const {
        for (const auto& e : engine().record().events())
            if (e.kind == EventKind::Log && e.text.find(part) != std::string::npos) return true;
        return false;
    }

    static constexpr int kQuiet = 100;
    // Mutable so that the const helpers can reach the record through engine(), which hands out a
    // non-const reference.
    mutable eng::Engine engine_;
    fs::path dir_;
};

TEST_F(StoreTest, ValuesSurviveFlushAndReopen) {
    Store store(engine());
    store.open(dir_.string());
    EXPECT_EQ(store.filePath(), (dir_ / "panipuri.store").string());
    EXPECT_EQ(store.integer("panipuri_level"), 0);
    // A fallback is returned and not stored: the five Store events checked below come from the
    // five setInteger calls alone.
    EXPECT_EQ(store.integer("panipuri_level", 7), 7);

    store.setInteger("panipuri_level", 3);
    store.setInteger("temp", 1);
    store.setInteger("max", INT_MAX);
    store.setInteger("min", INT_MIN);
    store.setInteger("temp", 2);
    ASSERT_TRUE(store.flush());

    auto writes = eventsOf(EventKind::Store);
    // Each set is recorded, including the second one for temp, while the file keeps only the last
    // value of a key.
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes[0].text, "panipuri_level");
    EXPECT_EQ(writes[0].value, 3);
    EXPECT_EQ(writes[4].text, "temp");
    EXPECT_EQ(writes[4].value, 2);
    auto flushes = eventsOf(EventKind::Flush);
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_TRUE(flushes[0].flag);

    Store again(engine());
    // The first store is still alive and holds the folder's lock here; reading needs no lock, only
    // saving does.
    again.open(dir_.string());
    EXPECT_EQ(again.values(),
              (Values{{"panipuri_level", 3}, {"temp", 2}, {"max", INT_MAX}, {"min", INT_MIN}}));
    EXPECT_EQ(warnings(), 0);
    // Nothing but the store file and its lock is left in the folder.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"panipuri.store", "panipuri.store.lock"}));
}

// A headless run's own folder goes with the run: its flushes replace the file whole without waiting for the
// disk. A folder that was given (the player's, a --data-dir) is synced by every flush.
TEST_F(StoreTest, OnlyAFolderThatGoesWithTheRunIsLeftUnsynced) {
    struct Case {
        bool folderGiven;
        bool synced;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.folderGiven ? "folder given" : "the run's own folder");
        enginetest::TestApp app;
        eng::Settings settings;
        if (c.folderGiven) settings.dataDir = (dir_ / "given").string();
        std::string folder;
        {
            // The driver lives only in this block. Its end is what removes the run's own folder,
            // so the existence check has to come after it.
            eng::Driver driver(settings, &app);
            Store& store = driver.engine().store();
            // Copied out because the settings go with the driver and the path is needed once it is
            // gone.
            folder = driver.engine().settings().dataDir;
            EXPECT_EQ(store.syncing(), c.synced);
            store.setInteger("panipuri_level", 2);
            ASSERT_TRUE(store.flush());
            // The first flush creates the file and the second has to replace it, so both ways of
            // writing are covered with and without syncing.
            store.setInteger("panipuri_level", 3);
            ASSERT_TRUE(store.flush());
            // A separate store on the fixture's engine, so the value must come from the disk and
            // not from the driver's memory.
            Store again(engine());
            again.open(folder);
            EXPECT_EQ(again.values(), (Values{{"panipuri_level", 3}}));
            std::set<std::string> names;
            for (const auto& entry : fs::directory_iterator(folder))
                names.insert(entry.path().filename().string());
            EXPECT_EQ(names, (std::set<std::string>{"panipuri.store", "panipuri.store.lock"}));
        }
        // The run's own folder goes with it; a given one stays.
        EXPECT_EQ(fs::exists(folder), c.folderGiven);
    }
}

TEST_F(StoreTest, OpenCreatesNestedFolderAndReloadsTheOneStore) {
    Store* store = &engine().store();
    EXPECT_EQ(store, &engine().store());
    const fs::path nested = dir_ / "a" / "b" / "c";
    // Opened with a trailing slash here and without one further down; both must lead to the same
    // file.
    store->open(nested.string() + "/");
    EXPECT_TRUE(fs::is_directory(nested));
    store->setInteger("lvl", 1);
    ASSERT_TRUE(store->flush());

    // Opening another folder forgets the values of the first; reopening brings them back.
    store->open((dir_ / "other").string());
    EXPECT_EQ(store->integer("lvl"), 0);
    store->open(nested.string());
    EXPECT_EQ(store->integer("lvl"), 1);
    store->clear();
    EXPECT_TRUE(store->values().empty());
}

TEST_F(StoreTest, KeysTheFileCannotHoldAreRefused) {
    Store store(engine());
    store.open(dir_.string());
    // An entry is one line of the form key=value, so a key with an equals sign or a line break
    // would read back as something else. Control characters and bytes outside ASCII are refused
    // too, as are the null and the 300-character key below.
    for (const char* key : {"", "a=b", "line\nbreak", "tab\tkey", "caf\xc3\xa9"}) {
        store.setInteger(key, 5);
    }
    store.setInteger(nullptr, 5);
    store.setInteger(std::string(300, 'k').c_str(), 5);
    store.setInteger("good key", 6);
    EXPECT_EQ(store.values(), (Values{{"good key", 6}}));
    // A refused key leaves no trace in the record either: the one event is for the good key.
    EXPECT_EQ(eventsOf(EventKind::Store).size(), 1u);
    EXPECT_EQ(store.integer(nullptr, 4), 4);
    ASSERT_TRUE(store.flush());
    Store again(engine());
    again.open(dir_.string());
    EXPECT_EQ(again.values(), (Values{{"good key", 6}}));
}

// One store file and what loading it must give. Where warns is set and the content is not empty,
// the test also expects the original bytes to be kept in a .bad file.
struct BadFile {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file at all
    Values expected;
    bool warns;
};

// Builds a file of a little over 3 MiB, with one entry before the filler and one after it. The
// filler lines share a key, so they load as a single value, and late stands beyond the point where
// loading stops, so it must be missing from the result.
std::string hugeFile() {
    std::string s = "panipuri-store 1\nfirst=1\n";
    while (s.size() < (3u << 20))
        s += "filler_key_that_is_long=123456789\n";
    s += "late=2\n";
    return s;
}

// StoreTest is already a test class, so only the parameter interface is added; TestWithParam would
// bring in a second test base.
class StoreBadFileTest : public StoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(StoreBadFileTest, LoadsTheWellFormedEntries) {
    const BadFile& c = GetParam();
    if (c.content) writeFile(dir_ / "panipuri.store", *c.content);
    Store store(engine());
    store.open(dir_.string());
    EXPECT_EQ(store.values(), c.expected);
    // Compared before the flush, so that only what opening said is counted.
    EXPECT_EQ(warnings() > 0, c.warns);

    // The next flush writes a clean file holding exactly what was kept, and keeps a garbled file beside.
    ASSERT_TRUE(store.flush());
    // An empty file warns as well, but it has no bytes worth a copy. A missing file, a byte order
    // mark or a last line without its end gives no warning and so no copy.
    const bool garbled = c.content && !c.content->empty() && c.warns;
    ASSERT_EQ(fs::exists(dir_ / "panipuri.store.bad"), garbled);
    if (garbled) {
        EXPECT_EQ(readFile(dir_ / "panipuri.store.bad"), *c.content);
    }
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    // Cleared so that the last check sees only the reopening: the rewritten file must load without
    // a warning even where the original did not.
    engine().record().clear();
    Store again(engine());
    again.open(dir_.string());
    EXPECT_EQ(again.values(), c.expected);
    EXPECT_EQ(warnings(), 0);
}

const std::string kHead = "panipuri-store 1\n";

// A value is an optional minus and decimal digits within int: 2147483647 loads, 2147483648 is one
// too many, and "+5", " 5" and "0x10" are refused. One carriage return before the line end is
// dropped, so "5\r\n" gives 5, but "5\r\r\n" still has one left and is refused. In "x=1=2" the
// second equals sign spoils the line. A last line without its end counts if it is complete, as
// "lvl=3" is and "b=" is not. The s suffix keeps the zero bytes of a literal, which would
// otherwise end the string at the first.
INSTANTIATE_TEST_SUITE_P(
    StoreFiles, StoreBadFileTest,
    ::testing::Values(
        BadFile{"Missing", std::nullopt, {}, false}, BadFile{"Empty", "", {}, true},
        BadFile{"HeaderOnly", kHead, {}, false}, BadFile{"CutInHeader", "panipuri-st", {}, true},
        BadFile{"WholeLastLineWithoutItsEnd",
                kHead + "a=1\nb=22\nlvl=3",
                {{"a", 1}, {"b", 22}, {"lvl", 3}},
                false},
        BadFile{"HeaderWithoutItsEnd", "panipuri-store 1", {}, false},
        BadFile{"OurHeaderBehindAByteOrderMark", "\xef\xbb\xbfpanipuri-store 1\na=1\n", {{"a", 1}}, false},
        BadFile{"CutInKey", kHead + "a=1\nbb", {{"a", 1}}, true},
        BadFile{"CutInValue", kHead + "a=1\nb=-", {{"a", 1}}, true},
        BadFile{"CutAfterEquals", kHead + "a=1\nb=", {{"a", 1}}, true},
        BadFile{"BinaryGarbage",
                "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe=\x01\n"s + "good=7\n" + "\0=\0\n\xc3\xa9=1\n\x7f=2\n"s,
                {{"good", 7}},
                true},
        BadFile{"DuplicateKeyLastWins", kHead + "a=1\nb=2\na=3\n", {{"a", 3}, {"b", 2}}, false},
        BadFile{"OutOfRangeAndMalformedNumbers",
                kHead + "max=2147483647\nmin=-2147483648\nbig=2147483648\nsmall=-2147483649\nhuge="
                        "99999999999999999999\n"
                        "plus=+5\nspace= 5\ntrail=5 \nhex=0x10\nempty=\nminus=-\ncr=5\r\nlonecr=5\r\r\n",
                {{"max", INT_MAX}, {"min", INT_MIN}, {"cr", 5}},
                true},
        BadFile{"BadKeysAndLines", kHead + "=5\nno equals here\n\nok=1\nx=1=2\n", {{"ok", 1}}, true},
        BadFile{"NoHeaderKeepsEntries", "a=1\nb=2\n", {{"a", 1}, {"b", 2}}, true},
        BadFile{"WindowsLineEndings", "panipuri-store 1\r\na=1\r\nb=-2\r\n", {{"a", 1}, {"b", -2}}, false},
        BadFile{"HugeFileIsCapped", hugeFile(), {{"first", 1}, {"filler_key_that_is_long", 123456789}}, true},
        BadFile{"HugeLineWithoutEnd", kHead + "a=1\n" + std::string(2u << 20, 'z'), {{"a", 1}}, true},
        BadFile{"OverlongKey", kHead + std::string(5000, 'k') + "=1\nb=2\n", {{"b", 2}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, UnreadableStorePathLoadsNothing) {
    // A folder under the store's name cannot be read as a file. Opening must get over that with a
    // warning and no values.
    fs::create_directory(dir_ / "panipuri.store");
    Store store(engine());
    store.open(dir_.string());
    EXPECT_TRUE(store.values().empty());
    EXPECT_GT(warnings(), 0);
}

class StoreNotAFileTest : public StoreTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StoreNotAFileTest, IsRefusedAtOnceAndLeftAsItIs) {
    const fs::path path = dir_ / "panipuri.store";
    // Made a std::string so that the comparisons below compare text; with the plain parameter they
    // would compare addresses.
    const std::string kind = GetParam();
    if (kind == "fifo") {
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    } else {
        fs::create_directory(path);
    }
    // Opening a FIFO for reading waits for a writer that never comes: the alarm ends a hung test.
    ::alarm(20);
    Store store(engine());
    store.open(dir_.string());
    ::alarm(0);
    EXPECT_TRUE(store.values().empty());
    EXPECT_FALSE(store.saving());
    EXPECT_TRUE(logged("is not a regular file")) << kind;
    store.setInteger("temp", 1);
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.flush());
    // Opening and both failed flushes together warn once, so a game that saves often does not fill
    // its log.
    EXPECT_EQ(warnings(), 1);
    struct stat st;
    // lstat looks at the path itself and does not open it, so asking about the FIFO cannot block.
    // The entry must still be of the kind the test made.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(kind == "fifo" ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true);
    // The value set after the refusal stays in memory, so the game can play on with it.
    EXPECT_EQ(store.integer("temp"), 1);
}

INSTANTIATE_TEST_SUITE_P(StorePaths, StoreNotAFileTest, ::testing::Values("fifo", "folder"));

TEST_F(StoreTest, ANewerStoreIsReadButNeverOverwritten) {
    // The entries follow the same key=value form, so they can be read, but the header names format
    // 2, and a rewrite under a format 1 header would change a file that is not ours.
    const std::string newer = "panipuri-store 2\npanipuri_level=4\nfresh_key=7\n";
    writeFile(dir_ / "panipuri.store", newer);
    Store store(engine());
    store.open(dir_.string());
    EXPECT_EQ(store.values(), (Values{{"panipuri_level", 4}, {"fresh_key", 7}}));
    EXPECT_FALSE(store.saving());
    store.setInteger("temp", 1);
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(warnings(), 1);  // said once
    EXPECT_TRUE(logged("newer panipuri"));
    EXPECT_EQ(readFile(dir_ / "panipuri.store"), newer);
    // Nothing is moved aside: the newer file stays in place whole, unlike a garbled one, which is
    // copied and then rewritten.
    EXPECT_FALSE(fs::exists(dir_ / "panipuri.store.bad"));
}

// A first line that names a store format other than ours, however it is spelt, is never rewritten.
class StoreOtherFormatTest : public StoreTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StoreOtherFormatTest, IsReadButNeverOverwritten) {
    const std::string file = std::string(GetParam()) + "\npanipuri_level=4\n";
    writeFile(dir_ / "panipuri.store", file);
    Store store(engine());
    store.open(dir_.string());
    EXPECT_EQ(store.integer("panipuri_level"), 4);
    EXPECT_FALSE(store.saving());
    store.setInteger("temp", 1);
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(readFile(dir_ / "panipuri.store"), file);
    EXPECT_FALSE(fs::exists(dir_ / "panipuri.store.bad"));
}

// Each line is close enough to the header to claim a format but is not format 1: another number,
// extra words after it, one too large for int, no number at all, other capitals, or blanks around
// it. A header that is cut short, such as "panipuri-st", does not fall under this rule; it counts
// as garbled and is rewritten.
INSTANTIATE_TEST_SUITE_P(Headers, StoreOtherFormatTest,
                         ::testing::Values("panipuri-store 2", "\xef\xbb\xbfpanipuri-store 2",
                                           "panipuri-store 2 (compressed)", "panipuri-store 1.1",
                                           "panipuri-store 99999999999", "panipuri-store x",
                                           "Panipuri-Store 3", "panipuri-store", " panipuri-store 2\r"));

// A store that is there but cannot be read may hold the player's progress: the game plays from first-run
// values without saving, says so once, and the file keeps its bytes.
struct ReadFailure {
    // Also chooses how the failure is made: "loop" and "mode000" set it up in the file system,
    // while other names use the two fields below.
    const char* name;
    int injected;  // an errno the read fails with, 0 for none
    size_t after;  // bytes read before it fails
};

class StoreReadFailureTest : public StoreTest, public ::testing::WithParamInterface<ReadFailure> {
protected:
    // Plain data without pointers, because a child process sends it through a pipe as raw bytes; a
    // std::string would arrive as an address that means nothing to the parent. The flags start as
    // the opposite of what the test expects, so a field left unfilled shows up as a failure.
    struct Seen {
        bool saving = true;
        size_t values = 0;
        bool flushed = true;
        int warnings = 0;
        bool said = false;
        char warningTexts[600] = {};  // what they said, for a failure's message
    };
    // Opens the store under the given failure, tries to save, and gathers what can be observed
    // into one value, so that the same steps can run here or in a child.
    Seen openAndFlush(int injected, size_t after) {
        Seen seen;
        Store store(engine());
        // Has to come before open, since open is where the file is read.
        store.failNextRead(injected, after);
        store.open(dir_.string());
        seen.saving = store.saving();
        seen.values = store.values().size();
        store.setInteger("temp", 1);
        // The second flush runs only if the first failed. So flushed is true if either wrote, and
        // when both fail the warning count shows whether the second one spoke again.
        seen.flushed = store.flush() || store.flush();
        seen.warnings = warnings();
        seen.said = logged("could not read");
        std::string texts;
        for (const auto& e : engine().record().events())
            if (e.kind == EventKind::Log && e.priority >= eng::kLogWarn) texts += e.text + "\n";
        // copy adds no terminator. The array starts zeroed and its last byte is left out, so the
        // text is always ended, cut at 599 characters if need be.
        texts.copy(seen.warningTexts, sizeof seen.warningTexts - 1);
        return seen;
    }
    // The same in a child process that has dropped to the user nobody: root reads any file.
    std::optional<Seen> openAndFlushAsNobody() {
        // The child has its own copy of the engine and its record, so nothing it logs is visible
        // here; the pipe carries the result back. No value means that the child could not be made
        // or could not change its user.
        int out[2];
        if (::pipe(out) != 0) return std::nullopt;
        const pid_t child = ::fork();
        if (child < 0) return std::nullopt;
        if (child == 0) {
            ::close(out[0]);
            // The group goes first: once the user is no longer root, the process may not change
            // its group. On failure the child leaves without writing.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            // The child ends with _exit right after sending this, so it never returns into the
            // test or its teardown, which would remove the folder under the parent.
            const Seen seen = openAndFlush(0, 0);
            (void)!::write(out[1], &seen, sizeof seen);
            ::_exit(0);
        }
        ::close(out[1]);
        Seen seen;
        // The parent closed its own writing end, so a child that leaves without writing ends this
        // read with 0 bytes, and that does not match the size below.
        const ssize_t got = ::read(out[0], &seen, sizeof seen);
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (got != static_cast<ssize_t>(sizeof seen)) return std::nullopt;
        return seen;
    }
};

TEST_P(StoreReadFailureTest, PlaysWithoutSavingAndKeepsTheBytes) {
    const ReadFailure& c = GetParam();
    const std::string name = c.name;
    const fs::path path = dir_ / "panipuri.store";
    const std::string file = kHead + "temp=1\npanipuri_level=4\nlvl=1\n";
    std::optional<Seen> seen;
    if (name == "loop") {
        // The store's name points to loop.b and loop.b points back, so following the links never
        // reaches a file. Both are relative and resolve inside the data folder.
        fs::create_symlink("loop.b", path);
        fs::create_symlink("panipuri.store", dir_ / "loop.b");
        seen = openAndFlush(0, 0);
    } else if (name == "mode000") {
        writeFile(path, file);
        ::chmod(path.c_str(), 0);
        // Permission bits do not stop root, so as root the read would succeed and test nothing;
        // the child gives up that right first.
        if (::geteuid() == 0) {
            // The child needs to reach the folder and the lock as nobody.
            ::chmod(dir_.c_str(), 0777);
            // The file goes to nobody with all its permission bits off, so even as its owner the
            // child is denied the read.
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            seen = openAndFlushAsNobody();
            if (!seen) GTEST_SKIP() << "cannot drop to the user nobody here";
        } else {
            seen = openAndFlush(0, 0);
        }
        ::chmod(path.c_str(), 0644);
    } else {
        // With 20 bytes read before the failure, the 17 of the header and "tem" of the first entry
        // have arrived, so the store has seen a good header and must still load nothing.
        writeFile(path, file);
        seen = openAndFlush(c.injected, c.after);
    }
    // Everything below reads through seen, so an empty one has to end the test here.
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->saving);
    EXPECT_EQ(seen->values, 0u);  // nothing of a file read in part is trusted
    EXPECT_FALSE(seen->flushed);
    EXPECT_EQ(seen->warnings, 1) << seen->warningTexts;
    EXPECT_TRUE(seen->said);
    if (name == "loop") {
        // A loop has no content to compare, so the links themselves are checked: a save that
        // replaced either would change what it holds.
        EXPECT_EQ(fs::read_symlink(path), "loop.b");
        EXPECT_EQ(fs::read_symlink(dir_ / "loop.b"), "panipuri.store");
    } else {
        EXPECT_EQ(readFile(path), file);
    }
    EXPECT_FALSE(fs::exists(dir_ / "panipuri.store.bad"));
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Reads, StoreReadFailureTest,
                         ::testing::Values(ReadFailure{"mode000", 0, 0}, ReadFailure{"loop", 0, 0},
                                           ReadFailure{"EioAtOnce", EIO, 0},
                                           ReadFailure{"EioMidFile", EIO, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// A game killed in the middle of a flush leaves its temporary file: the next game to open the folder
// removes what flushes leave, and nothing else.
TEST_F(StoreTest, OpeningRemovesTheTemporariesOfStoppedGames) {
    // Removed are files named after the store or one of its .bad copies, followed by .tmp- and
    // exactly six letters or digits, and the .bad.new file. Three or seven characters, a plain
    // .tmp, a folder, another program's prefix and the .bad copy itself do not fit and stay.
    struct Entry {
        const char* name;
        bool folder;
        bool removed;
    };
    const Entry entries[] = {
        {"panipuri.store.tmp-a1B2c3", false, true}, {"panipuri.store.bad.tmp-Zz9yY8", false, true},
        {"panipuri.store.bad.new", false, true},    {"panipuri.store.bad.2.tmp-qwerty", false, true},
        {"panipuri.store.tmp", false, false},       {"panipuri.store.tmp-abc", false, false},
        {"panipuri.store.tmp-ABCDEF", true, false}, {"other.tmp-ABCDEF", false, false},
        {"panipuri.store.bad", false, false},       {"panipuri.store.tmp-a1B2c3x", false, false},
    };
    for (const Entry& e : entries) {
        if (e.folder) {
            fs::create_directory(dir_ / e.name);
        } else {
            writeFile(dir_ / e.name, "half a store");
        }
    }
    writeFile(dir_ / "panipuri.store", kHead + "lvl=1\n");
    Store store(engine());
    store.open(dir_.string());
    for (const Entry& e : entries)
        EXPECT_EQ(fs::exists(dir_ / e.name), !e.removed) << e.name;
    // The four entries marked as removed. This is a notice and not a warning, since a stopped game
    // is nothing the player has to act on.
    EXPECT_TRUE(logged("removed 4 temporary files"));
    EXPECT_EQ(warnings(), 0);
    EXPECT_EQ(store.integer("lvl"), 1);
    EXPECT_TRUE(store.saving());
}

// While another game holds the folder (it may be writing its temporary right now), nothing is removed,
// and that game's brief hold at another's start does not stop a flush.
TEST_F(StoreTest, ALiveGamesTemporaryIsLeftAlone) {
    const fs::path temporary = dir_ / "panipuri.store.tmp-a1B2c3";
    writeFile(temporary, "being written");
    Store saver(engine());
    saver.open(dir_.string());
    EXPECT_FALSE(fs::exists(temporary));  // no one held the folder
    // Put back by hand to play the part of a write still going on when the next game starts.
    writeFile(temporary, "being written");
    saver.setInteger("lvl", 1);
    ASSERT_TRUE(saver.flush());  // takes the folder's lock and keeps it
    // Started while saver holds the lock, so it may read the store but must leave the temporary
    // alone.
    Store starter(engine());
    starter.open(dir_.string());
    EXPECT_TRUE(fs::exists(temporary));
    EXPECT_EQ(starter.integer("lvl"), 1);
}

// A garbled store is kept as panipuri.store.bad; where that name is not a file, under the next free name,
// and saving goes on.
TEST_F(StoreTest, ACopyOfAGarbledStoreFindsAFreeName) {
    struct Case {
        std::vector<const char*> taken;  // folders in the way
        const char* copy;
    };
    // A folder cannot be overwritten by the copy, so numbering starts at 1 and goes up until a
    // name is free: with .bad and .bad.1 taken, the copy becomes .bad.2.
    const Case cases[] = {{{}, "panipuri.store.bad"},
                          {{"panipuri.store.bad"}, "panipuri.store.bad.1"},
                          {{"panipuri.store.bad", "panipuri.store.bad.1"}, "panipuri.store.bad.2"}};
    const std::string garbled = kHead + "lvl=2\nnot a line\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        // Every case starts from an empty folder; the store of the case before was destroyed at
        // the end of its round, so it no longer holds anything here.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        engine().record().clear();
        for (const char* name : c.taken)
            fs::create_directory(dir_ / name);
        writeFile(dir_ / "panipuri.store", garbled);
        Store store(engine());
        store.open(dir_.string());
        store.setInteger("temp", 1);
        ASSERT_TRUE(store.flush());
        EXPECT_TRUE(store.saving());
        // The copy keeps the line that could not be read, byte for byte, while the rewritten store
        // below holds only the entry that loaded and the new one.
        EXPECT_EQ(readFile(dir_ / c.copy), garbled);
        EXPECT_EQ(readFile(dir_ / "panipuri.store"), kHead + "lvl=2\ntemp=1\n");
        store.setInteger("temp", 2);
        EXPECT_TRUE(store.flush());
        for (const char* name : c.taken)
            EXPECT_TRUE(fs::is_directory(dir_ / name));
        EXPECT_EQ(temporaries(), std::vector<std::string>{});
    }
}

TEST_F(StoreTest, ASymlinkedStoreIsWrittenThroughToItsTarget) {
    struct Case {
        const char* name;
        // Null stands for the absolute path of the target, which is known only once the temporary
        // folder exists.
        const char* link;  // what the store's symlink holds, relative to the data folder
        bool targetExists;
    };
    const Case cases[] = {{"absolute", nullptr, true},
                          {"relative", "saves/real.store", true},
                          {"dangling", "saves/real.store", false},
                          {"chain", "second.link", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "saves");
        const fs::path real = dir_ / "saves" / "real.store";
        if (c.targetExists) writeFile(real, kHead + "a=1\n");
        const fs::path link = dir_ / "panipuri.store";
        // Here the store's link leads to second.link and that one to the real file, so the target
        // is found only by following more than one step.
        if (std::string(c.name) == "chain") {
            fs::create_symlink("saves/real.store", dir_ / "second.link");
        }
        fs::create_symlink(c.link ? fs::path(c.link) : real, link);

        Store store(engine());
        store.open(dir_.string());
        // A dangling link reads like a missing file and gives 0; the flush below then has to
        // create the target.
        EXPECT_EQ(store.integer("a"), c.targetExists ? 1 : 0);
        store.setInteger("a", 2);
        ASSERT_TRUE(store.flush());
        // Replacing the link's own name would turn it into a regular file and leave the target
        // with its old value. So the link must still be a link and the new value must be in the
        // file behind it.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(readFile(real), kHead + "a=2\n");
        EXPECT_EQ(temporaries(), std::vector<std::string>{});
    }
}

// Two games on one data folder (two windows): the first to save keeps the folder; the other plays on
// without saving, so that neither undoes the other's progress.
TEST_F(StoreTest, ASecondGameOnTheFolderPlaysOnWithoutSaving) {
    Store first(engine());
    first.open(dir_.string());
    Store second(engine());
    // Both open before either has saved. Opening does not keep the lock, so it is the first flush
    // that decides who owns the folder.
    second.open(dir_.string());
    first.setInteger("panipuri_level", 4);
    ASSERT_TRUE(first.flush());
    // Cleared so that the single warning counted below can only come from the second store.
    engine().record().clear();

    second.setInteger("lvl", 2);
    EXPECT_FALSE(second.flush());
    EXPECT_FALSE(second.flush());
    EXPECT_FALSE(second.saving());
    EXPECT_EQ(warnings(), 1);
    EXPECT_TRUE(logged("another panipuri"));
    EXPECT_EQ(second.integer("lvl"), 2);

    first.setInteger("temp", 1);
    EXPECT_TRUE(first.flush());
    Store reader(engine());
    reader.open(dir_.string());
    // Holds both of the first store's values and no lvl: the second store's value stayed in its
    // own memory.
    EXPECT_EQ(reader.values(), (Values{{"panipuri_level", 4}, {"temp", 1}}));
}

TEST_F(StoreTest, AStoreReadBeforeAnotherGameSavedAndQuitDoesNotUndoIt) {
    // On the heap so that the test can destroy it halfway, before the next store opens.
    auto stale = std::make_unique<Store>(engine());
    stale->open(dir_.string());
    {
        Store quitter(engine());
        // Destroyed at the end of the block, which gives up its lock. The flush refused below is
        // therefore due to the changed file and not to a folder still held.
        quitter.open(dir_.string());
        quitter.setInteger("panipuri_level", 4);
        ASSERT_TRUE(quitter.flush());
    }
    stale->setInteger("panipuri_level", 1);
    // Were this allowed, level 1 would replace the 4 that was saved after this store had read the
    // folder.
    EXPECT_FALSE(stale->flush());
    EXPECT_TRUE(logged("since this one read it"));

    // A game started after that one saves as usual.
    stale.reset();
    Store next(engine());
    next.open(dir_.string());
    EXPECT_EQ(next.integer("panipuri_level"), 4);
    next.setInteger("lvl", 1);
    EXPECT_TRUE(next.flush());
}

TEST_F(StoreTest, AnotherProcessHoldingTheFolderKeepsThisOneFromSaving) {
    // The child says through ready that it holds the lock, then waits on done until the parent has
    // finished; without both, the flush could run before the lock is taken or after it is gone.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const std::string lock = (dir_ / "panipuri.store.lock").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Takes the lock with plain system calls and no store at all, so what stops the parent's
        // flush is the lock on the file. It ends with the child, when its descriptor closes.
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        char c = locked ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    // Waits here until the child has reported, before the store is opened.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    Store store(engine());
    store.open(dir_.string());
    store.setInteger("temp", 1);
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(fs::exists(dir_ / "panipuri.store"));
    (void)!::write(done[1], &c, 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The parent kept both ends of both pipes. The child was therefore released by the byte
    // written above, not by a pipe closing.
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
}

TEST_F(StoreTest, EveryFlushTakesAFreshTemporaryName) {
    // What squats the one name every flush used to write through does not stop a flush.
    fs::create_directory(dir_ / "panipuri.store.tmp");
    Store store(engine());
    store.open(dir_.string());
    for (int i = 1; i <= 3; ++i) {
        store.setInteger("a", i);
        ASSERT_TRUE(store.flush());
    }
    EXPECT_EQ(readFile(dir_ / "panipuri.store"), kHead + "a=3\n");
    // The only match is the folder made at the start, so each of the three flushes has cleared
    // away its own temporary.
    EXPECT_EQ(temporaries(), std::vector<std::string>{"panipuri.store.tmp"});
}

TEST_F(StoreTest, FailedFlushKeepsValuesAndTheNextFlushRetries) {
    // A regular file where the data folder should be: nothing can be created below it, even as root.
    const fs::path blocker = dir_ / "blocker";
    writeFile(blocker, "not a folder");
    const std::string dataDir = (blocker / "sub").string();
    Store store(engine());
    store.open(dataDir);
    store.setInteger("panipuri_level", 2);
    // Opening below a regular file may have logged something already; the counts that follow are
    // for the flush alone.
    engine().record().clear();
    EXPECT_FALSE(store.flush());
    auto flushes = eventsOf(EventKind::Flush);
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_FALSE(flushes[0].flag);
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(store.integer("panipuri_level"), 2);

    // Once the folder can be made, the next flush writes everything.
    fs::remove(blocker);
    fs::create_directory(blocker);
    // Only temp is set again. The level from before the failure must still be waiting, so that
    // this flush writes both.
    store.setInteger("temp", 1);
    EXPECT_TRUE(store.flush());
    Store again(engine());
    again.open(dataDir);
    EXPECT_EQ(again.values(), (Values{{"panipuri_level", 2}, {"temp", 1}}));
}

TEST_F(StoreTest, FlushOverAFolderFailsAndKeepsNoTemporaryFile) {
    Store store(engine());
    store.open(dir_.string());
    store.setInteger("a", 1);
    ASSERT_TRUE(store.flush());
    fs::remove(dir_ / "panipuri.store");
    // A file cannot be renamed over a folder, so the flush gets as far as its last step and has to
    // remove the temporary it had already written.
    fs::create_directory(dir_ / "panipuri.store");
    store.setInteger("a", 2);
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(temporaries(), std::vector<std::string>{});

    fs::remove(dir_ / "panipuri.store");
    // No value was set since the failure, yet this flush must still write: a failed flush may not
    // mark the values as saved.
    EXPECT_TRUE(store.flush());
    Store again(engine());
    again.open(dir_.string());
    EXPECT_EQ(again.integer("a"), 2);
}

TEST_F(StoreTest, FlushBeforeOpenFails) {
    Store store(engine());
    store.setInteger("a", 1);
    // No folder has been given yet, so there is nowhere to write; the value is kept all the same.
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(store.integer("a"), 1);
}

TEST_F(StoreTest, OverwritesAStaleTemporaryFile) {
    // Far longer than the new store, so any of it that found its way into the result would show in
    // the exact comparison below.
    writeFile(dir_ / "panipuri.store.tmp", std::string(10000, 'x'));
    Store store(engine());
    store.open(dir_.string());
    store.setInteger("a", 1);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(readFile(dir_ / "panipuri.store"), kHead + "a=1\n");
}

// Puts an environment variable back as it was when the guard goes, so that later tests in the
// process see the real value. Only the pointer to the name is kept, so the name must outlive the
// guard, as a literal does.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        // The text is copied at once, because a later setenv may change or free what getenv
        // returned. An unset variable leaves old_ empty, which differs from one set to an empty
        // string.
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Null removes the variable, so a case can tell unset from empty.
    void set(const char* value) {
        if (value) {
            ::setenv(name_, value, 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(StoreDefaultDir, FollowsXdgThenHome) {
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // XDG_DATA_HOME counts only as an absolute path. Unset, empty or relative, it is passed over
    // and the folder is built from HOME: with "relative/dir" and /home/kid the result is
    // /home/kid/.local/share/panipuri.
    const Case cases[] = {
        {"/x/data", "/home/kid", "/x/data/panipuri"},
        {nullptr, "/home/kid", "/home/kid/.local/share/panipuri"},
        {"", "/home/kid", "/home/kid/.local/share/panipuri"},
        {"relative/dir", "/home/kid", "/home/kid/.local/share/panipuri"},
    };
    for (const Case& c : cases) {
        xdg.set(c.xdg);
        home.set(c.home);
        EXPECT_EQ(eng::defaultDataDir(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

}  // namespace

namespace {

// A keeping of the store's own, as the page's keeps it in the browser's storage: it puts its copy into the
// file before the store reads it, and takes the file's bytes after each flush that wrote it.
class CopyKeeping final : public eng::StoreKeeping {
public:
    // Both are held by reference and belong to the test, which reads them after the store and its
    // keeping are gone; they must outlive both.
    explicit CopyKeeping(std::string& copy, std::vector<std::string>& calls) : copy_(copy), calls_(calls) {}
    void beforeOpen(const std::string& path) override {
        calls_.push_back("open " + path);
        // Runs before the store has read anything, so the data folder may not exist yet.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The unnamed stream closes at the end of this statement, so the bytes are in the file
        // before the store goes on to read it.
        std::ofstream(path, std::ios::binary) << copy_;
    }
    void afterFlush(const std::string& path) override {
        calls_.push_back("flush " + path);
        std::ifstream in(path, std::ios::binary);
        // Replaces the old copy with the whole file, so one call is enough to restore everything.
        copy_.assign(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string& copy_;
    std::vector<std::string>& calls_;
};

}  // namespace

// The store's keeping restores the file before it is read and is told of every flush that wrote it, and of
// no other: the values come back from the kept copy alone.
TEST_F(StoreTest, TheKeepingRestoresTheFileBeforeItIsReadAndTakesEveryWrittenFlush) {
    // The disk starts empty: the 4 read below can only have come from this copy.
    std::string copy = "panipuri-store 1\nlevel=4\n";
    std::vector<std::string> calls;
    const std::string path = (dir_ / "data" / "panipuri.store").string();
    {
        Store store(engine(), std::make_unique<CopyKeeping>(copy, calls));
        store.open((dir_ / "data").string());
        EXPECT_EQ(store.integer("level"), 4);
        store.setInteger("level", 5);
        ASSERT_TRUE(store.flush());
        EXPECT_NE(copy.find("level=5\n"), std::string::npos);
    }
    // One restore and one flush, in that order; destroying the store adds no call.
    EXPECT_EQ(calls, (std::vector<std::string>{"open " + path, "flush " + path}));
    // The page went: only the kept copy is left.
    fs::remove_all(dir_ / "data");
    calls.clear();
    Store store(engine(), std::make_unique<CopyKeeping>(copy, calls));
    store.open((dir_ / "data").string());
    EXPECT_EQ(store.integer("level"), 5);
    // A flush that cannot write tells the keeping nothing.
    ::chmod((dir_ / "data").c_str(), 0500);
    // Without write permission on the folder no new file can be made in it, so the flush fails and
    // the list still holds only the opening. Afterwards the permissions are given back, so that
    // teardown can empty the folder.
    if (::geteuid() != 0) {  // the superuser writes there still
        store.setInteger("level", 6);
        EXPECT_FALSE(store.flush());
        EXPECT_EQ(calls, (std::vector<std::string>{"open " + path}));
    }
    ::chmod((dir_ / "data").c_str(), 0700);
}
