// Feeds arbitrary store files to the loader, and arbitrary keys and values to the store: loading must
// never crash, keep only keys the file can hold, and a flush followed by a reload must give back exactly
// what the store held. Some files are read with a read error part way: then nothing of them is kept, the
// store does not save, and the file keeps its bytes.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "engine/base/event_record.h"
#include "engine/base/log.h"
#include "engine/engine.h"
#include "engine/store/store.h"

namespace fs = std::filesystem;

namespace {

std::string dataDir;

void removeDataDir() {
    fs::remove_all(dataDir);
}

bool keyCanBeStored(const std::string& key) {
    if (key.empty() || key.size() > 256) return false;
    for (char c : key) {
        if (c < 0x20 || c > 0x7e || c == '=') return false;
    }
    return true;
}

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "store fuzz: %s\n", what);
        std::abort();
    }
}

// The fuzzer's one engine, for the whole run.
eng::Engine& engine() {
    static eng::Engine* const fuzzing = new eng::Engine();
    return *fuzzing;
}

void checkRoundTrip(eng::Store& store) {
    for (const auto& [key, value] : store.values())
        check(keyCanBeStored(key), "a key the file cannot hold");
    // A store of a newer format is read but never written.
    if (!store.saving()) {
        check(!store.flush(), "a store that does not save wrote its file");
        return;
    }
    check(store.flush(), "flush failed");
    eng::Store again(engine());
    again.open(dataDir);
    check(again.values() == store.values(), "reload differs from what was flushed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string tmpl = (base / "panipuri-store-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    dataDir = tmpl;
    std::atexit(removeDataDir);
    engine().setStderrPriority(100);
    engine().record().setKeeping(false);
    // Inputs that once went wrong run on every start, whatever the fuzzer then tries.
    static const uint8_t kWriteOfIntMax[] = {1, 1, 'a', 0xff, 0xff, 0xff, 0x7f};
    static const uint8_t kNewerStore[] = {0,   'p', 'a', 'n', 'i', 'p', 'u',  'r', 'i', '-', 's',
                                          't', 'o', 'r', 'e', ' ', '2', '\n', 'a', '=', '1', '\n'};
    LLVMFuzzerTestOneInput(kWriteOfIntMax, sizeof kWriteOfIntMax);
    LLVMFuzzerTestOneInput(kNewerStore, sizeof kNewerStore);
    static const uint8_t kReadFailsMidFile[] = {1,   9,   'p', 'a', 'n', 'i', 'p',  'u', 'r', 'i', '-', 's',
                                                't', 'o', 'r', 'e', ' ', '1', '\n', 'a', '=', '1', '\n'};
    LLVMFuzzerTestOneInput(kReadFailsMidFile, sizeof kReadFailsMidFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = dataDir + "/" + eng::kStoreFileName;
    if (size > 1 && data[0] % 4 == 1) {
        // The input is a store file whose read fails after as many bytes as the second byte says.
        const std::string file(reinterpret_cast<const char*>(data + 2), size - 2);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << file;
        }
        eng::Store store(engine());
        store.failNextRead(EIO, data[1]);
        store.open(dataDir);
        check(!store.saving(), "a store that could not be read saves");
        check(store.values().empty(), "values of a store that could not be read were kept");
        store.setInteger("temp", 1);
        check(!store.flush(), "a store that could not be read was written");
        std::ifstream in(path, std::ios::binary);
        check(std::string(std::istreambuf_iterator<char>(in), {}) == file, "the unread file changed");
        return 0;
    }
    if (size > 0 && data[0] % 2 == 0) {
        // The input is a store file.
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
        }
        eng::Store store(engine());
        store.open(dataDir);
        checkRoundTrip(store);
        return 0;
    }
    // The input is a list of writes: a key length byte, the key, four bytes of value.
    fs::remove(path);
    eng::Store store(engine());
    store.open(dataDir);
    size_t pos = size > 0 ? 1 : 0;
    while (pos < size) {
        size_t len = data[pos++];
        len = std::min(len, size - pos);
        std::string key(reinterpret_cast<const char*>(data + pos), len);
        pos += len;
        int32_t value = 0;
        size_t n = std::min<size_t>(4, size - pos);
        std::memcpy(&value, data + pos, n);
        pos += n;
        store.setInteger(key.c_str(), value);
        // A key cut at a NUL is a different key; only the C string reaches the store.
        const std::string stored(key.c_str());
        if (keyCanBeStored(stored)) {
            // A fallback that differs from the value at every value, INT_MAX included.
            check(store.integer(stored.c_str(), ~value) == value, "a write was lost");
        } else {
            check(store.values().count(stored) == 0, "a bad key was stored");
        }
    }
    checkRoundTrip(store);
    return 0;
}
