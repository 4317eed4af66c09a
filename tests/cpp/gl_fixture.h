// A GoogleTest fixture with a real OpenGL 3.3 core context, and helpers for tests that draw.
//
// Each test suite deriving from GLTest gets one hidden SDL window and its context, published in
// currentGLContext like a window of the engine would. The display is the one the test runner
// provides (Xvfb with Mesa's llvmpipe).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "graphics/gl_context.h"

class GLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setupError.clear();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            setupError = std::string("SDL_InitSubSystem: ") + SDL_GetError();
            return;
        }
        IMG_Init(IMG_INIT_PNG);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("omra GL test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) {
            setupError = std::string("SDL_CreateWindow: ") + SDL_GetError();
            return;
        }
        context = SDL_GL_CreateContext(window);
        if (!context) {
            setupError = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
            return;
        }
        // Published, so that the test's thread owns it as a window's thread would.
        gl_context::publish(context);
    }

    static void TearDownTestSuite() {
        currentGLContext = nullptr;
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        context = nullptr;
        window = nullptr;
        IMG_Quit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void SetUp() override {
        if (!setupError.empty()) GTEST_FAIL() << "no OpenGL context: " << setupError;
        // A test that emptied the record on purpose must not leave the next one without it.
        currentGLContext = context;
        while (glGetError() != GL_NO_ERROR) {}
    }

    void TearDown() override {
        if (context) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the test left an OpenGL error";
        }
    }

public:
    inline static SDL_Window* window = nullptr;
    inline static SDL_GLContext context = nullptr;
    inline static std::string setupError;
};

// Sets an environment variable (or unsets it, for std::nullopt) and restores the previous state.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (previous) setenv(name, previous->c_str(), 1);
        else unsetenv(name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

// The whole content of an array buffer object, as floats.
inline std::vector<float> readArrayBuffer(GLuint buffer) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    GLint bytes = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    std::vector<float> data(static_cast<std::size_t>(bytes) / sizeof(float));
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return data;
}

// A fresh directory under the system's temporary directory, removed with everything in it.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::random_device random;
        path = std::filesystem::temp_directory_path() / ("omra-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path);
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    // Writes `content` to the relative path, creating the directories on the way.
    std::filesystem::path write(const std::string& relative, const std::string& content) const {
        const std::filesystem::path file = path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    std::filesystem::path path;
};

// The RGBA bytes of one pixel of the frame buffer currently bound for reading, (x, y) from the
// bottom-left corner as OpenGL counts.
inline SDL_Color readPixel(int x, int y) {
    unsigned char rgba[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return SDL_Color{rgba[0], rgba[1], rgba[2], rgba[3]};
}

// Compares colours within a tolerance per channel, printing both on failure.
inline ::testing::AssertionResult colorNear(SDL_Color actual, SDL_Color expected, int tolerance = 2) {
    auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) && near(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", "
                                         << int(actual.a) << "), expected (" << int(expected.r) << ", " << int(expected.g)
                                         << ", " << int(expected.b) << ", " << int(expected.a) << ")";
}
