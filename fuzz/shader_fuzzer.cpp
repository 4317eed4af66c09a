// Shader files as Program reads them before the OpenGL compile, on arbitrary bytes: the file at
// <resource root>/shaders/<name>, read by the bounded regular-file reader, then loadSource's
// check. What loadSource returns is what the driver gets after the version header, so it must be
// the whole file, or a refusal. The reader's size cap is exercised too, at caps around the
// input's size: it refuses exactly the files longer than the cap and returns the others whole.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "graphics/program.h"
#include "base/regular_file.h"

namespace {

const char* const shaderName = "fuzz.glsl";
std::filesystem::path root;

void removeRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void checkCap(const std::string& path, const std::string& bytes, std::size_t cap) {
    const FileReadResult result = tryReadRegularFile(path, cap);
    if (bytes.size() > cap ? result.status != FileReadStatus::tooLarge
                           : result.status != FileReadStatus::ok || result.bytes != bytes)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "omra-shader-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    std::filesystem::create_directories(root / "shaders");
    std::atexit(removeRoot);
    setenv("OMRA_SOURCE_PATH", root.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = Program::shaderPath(shaderName);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    try {
        if (Program::loadSource(shaderName) != bytes) std::abort();
        if (bytes.find('\0') != std::string::npos) std::abort();
    } catch (const std::runtime_error&) {
        // Only a zero byte is refused: the file is a regular one, far below the shader cap.
        if (bytes.find('\0') == std::string::npos) std::abort();
    }
    for (std::size_t cap : {size / 2, size - (size > 0), size, size + 1}) checkCap(path, bytes, cap);
    return 0;
}
