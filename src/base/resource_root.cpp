// Resource root lookup. The installed copy is found beside the shared object that holds this
// code, so it follows the module wherever pip put it (a venv, the user's site-packages).
#include "base/resource_root.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

std::optional<std::string> resourceRoot() {
    if (const char* root = std::getenv("OMRA_SOURCE_PATH")) return std::string(root);
    return installedResourceRoot();
}

std::optional<std::string> installedResourceRoot() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&installedResourceRoot), &info) == 0 || info.dli_fname == nullptr) return std::nullopt;
    const std::filesystem::path folder = std::filesystem::path(info.dli_fname).parent_path();
    std::error_code error;
    if (!std::filesystem::is_directory(folder / "shaders", error) || !std::filesystem::is_directory(folder / "res", error))
        return std::nullopt;
    return folder.string();
}
