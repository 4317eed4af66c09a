// Program: a GLSL program linked from shader files of the resource tree, and its Shader stages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "graphics/gl_object.h"

// Prepended to every shader source: the files themselves carry no version line. The user
// interface hands the same string to its OpenGL backend.
inline const std::string glslVersionHeader = "#version 330\n";

// Shader files are read from <resource root>/shaders/<name> (see core/resource_root.h). Uniforms are looked up by name
// at each draw by the renderers; samplers stay on texture unit 0.
class Program : public GLObject<Program> {
public:
    // One compiled stage; `type` is GL_VERTEX_SHADER, GL_FRAGMENT_SHADER or GL_GEOMETRY_SHADER.
    template <GLenum type>
    class Shader : public GLObject<Shader<type>> {
    public:
        explicit Shader(const std::string& fileName);
        static GLuint generateName() { return glCreateShader(type); }
        static void deleteName(GLuint name) { glDeleteShader(name); }
    };

    // An empty geometryFile means no geometry stage.
    Program(const std::string& vertexFile, const std::string& fragmentFile, const std::string& geometryFile = "");

    static GLuint generateName() { return glCreateProgram(); }
    static void deleteName(GLuint name) { glDeleteProgram(name); }

    // The whole content of a regular file of at most 16 MiB; any other is a std::runtime_error
    // "Couldn't open PATH: reason".
    static std::string readFile(const std::string& path);
    // resourceRoot() + "/shaders/" + fileName; OMRA_SOURCE_PATH is read afresh at every call.
    static std::string shaderPath(const std::string& fileName);
    // What the driver compiles after glslVersionHeader: the whole shader file (readFile of
    // shaderPath). The driver reads a source up to its first zero byte, so a file holding one
    // would lose its rest unseen: it is a std::runtime_error in the form of a compile error,
    // "NAME: Error in shader compilation: the file holds a zero byte at offset N".
    static std::string loadSource(const std::string& fileName);

    // Members are destroyed in reverse order: geometry, fragment, vertex, then the program name.
    Shader<GL_VERTEX_SHADER> vertexShader;
    Shader<GL_FRAGMENT_SHADER> fragmentShader;
    std::optional<Shader<GL_GEOMETRY_SHADER>> geometryShader;
};

// A program shared by every instance of a renderer, built on first use. Each window run has an
// OpenGL context of its own, so the program is built again when the published context changed:
// the previous one's names belong to a context that is gone or no longer current.
class SharedProgram {
public:
    SharedProgram(std::string vertexFile, std::string fragmentFile);

    SharedProgram(const SharedProgram&) = delete;
    SharedProgram& operator=(const SharedProgram&) = delete;

    Program& get();

private:
    std::string vertexFile;
    std::string fragmentFile;
    std::optional<Program> program;
    std::uint64_t contextGeneration = 0;
};
