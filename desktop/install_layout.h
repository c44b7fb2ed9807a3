// Where an installed program finds its shared files: beside itself, in PREFIX/share/panipuri for a program
// in PREFIX/bin, wherever the prefix is (the folder is found through /proc/self/exe, so a package can be
// installed, or moved, anywhere). A program run from the build tree has none and uses the build's files.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace desktop {

// PREFIX/share/panipuri of the running program, or empty when it does not run from an installed prefix.
inline std::string installedShareDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    const std::filesystem::path share = exe.parent_path().parent_path() / "share" / "panipuri";
    if (!std::filesystem::is_directory(share / "assets", ec)) return {};
    return share.string();
}

}  // namespace desktop
