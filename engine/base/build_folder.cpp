#include "engine/base/build_folder.h"

#include <filesystem>
#include <system_error>

namespace eng {

std::string buildFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = fs::read_symlink("/proc/self/exe", ec);
    if (ec || dir.empty()) return {};
    dir = dir.parent_path();
    // The program sits in desktop/, the tests in tests/ or tests/<area>/ of the build folder.
    for (int up = 0; up < 3 && !dir.empty(); ++up, dir = dir.parent_path()) {
        if (fs::is_regular_file(dir / "CMakeCache.txt", ec) && fs::is_directory(dir / "assets", ec))
            return dir.string();
        if (dir == dir.root_path()) break;
    }
    return {};
}

}  // namespace eng
