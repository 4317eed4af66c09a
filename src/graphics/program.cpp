// Loading, compiling and linking GLSL shader files.
#include "graphics/program.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "base/resource_root.h"
#include "base/regular_file.h"

namespace {

// Shader sources are small text files; anything bigger is not a shader.
constexpr std::size_t maxShaderFileSize = 16 * 1024 * 1024;

// The info log of a shader or program, cut to the length the driver reports.
template <typename GetParameter, typename GetLog>
std::string infoLog(GLuint object, GetParameter getParameter, GetLog getLog) {
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return {};
    std::string log(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    getLog(object, length, &written, log.data());
    log.resize(static_cast<std::size_t>(std::clamp<GLsizei>(written, 0, length)));
    return log;
}

}  // namespace

std::string Program::shaderPath(const std::string& fileName) {
    const std::optional<std::string> root = resourceRoot();
    if (!root)
        throw std::runtime_error("OMRA_SOURCE_PATH is not set: it must name the directory that holds the shaders folder (cannot load " +
                                 fileName + ")");
    return *root + "/shaders/" + fileName;
}

std::string Program::readFile(const std::string& path) {
    // Only regular files: a directory or a device given as a shader says so, instead of passing
    // for a large file or blocking the load.
    return readRegularFile(path, maxShaderFileSize, "Couldn't open ");
}

std::string Program::loadSource(const std::string& fileName) {
    std::string source = readFile(shaderPath(fileName));
    const std::size_t zero = source.find('\0');
    if (zero != std::string::npos)
        throw std::runtime_error(fileName + ": Error in shader compilation: the file holds a zero byte at offset " + std::to_string(zero));
    return source;
}

template <GLenum type>
Program::Shader<type>::Shader(const std::string& fileName) {
    const std::string source = loadSource(fileName);
    const GLchar* sources[] = {glslVersionHeader.c_str(), source.c_str()};
    const GLuint name = this->getId();
    glShaderSource(name, 2, sources, nullptr);
    glCompileShader(name);
    GLint status = 0;
    glGetShaderiv(name, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) throw std::runtime_error(fileName + ": Error in shader compilation: " + infoLog(name, glGetShaderiv, glGetShaderInfoLog));
}

template class Program::Shader<GL_VERTEX_SHADER>;
template class Program::Shader<GL_FRAGMENT_SHADER>;
template class Program::Shader<GL_GEOMETRY_SHADER>;

Program::Program(const std::string& vertexFile, const std::string& fragmentFile, const std::string& geometryFile)
    : vertexShader(vertexFile), fragmentShader(fragmentFile) {
    glAttachShader(getId(), vertexShader.getId());
    glAttachShader(getId(), fragmentShader.getId());
    if (!geometryFile.empty()) {
        geometryShader.emplace(geometryFile);
        glAttachShader(getId(), geometryShader->getId());
    }
    glLinkProgram(getId());
    GLint status = 0;
    glGetProgramiv(getId(), GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        std::string files = vertexFile + "," + fragmentFile;
        if (!geometryFile.empty()) files += "," + geometryFile;
        throw std::runtime_error("(" + files + "): Error in shader linking: " + infoLog(getId(), glGetProgramiv, glGetProgramInfoLog));
    }
}

SharedProgram::SharedProgram(std::string vertexFile, std::string fragmentFile)
    : vertexFile(std::move(vertexFile)), fragmentFile(std::move(fragmentFile)) {}

Program& SharedProgram::get() {
    gl_context::require();
    const std::uint64_t generation = gl_context::generation();
    if (!program || contextGeneration != generation) {
        // A stale program's destructor leaves its names alone: they belong to another context.
        program.reset();
        program.emplace(vertexFile, fragmentFile);
        contextGeneration = generation;
    }
    return *program;
}
