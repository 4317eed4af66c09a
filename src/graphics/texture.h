// Texture: a 2D OpenGL texture, empty (for frame buffer attachments) or loaded from an image file.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "graphics/gl_object.h"

class Texture : public GLObject<Texture> {
public:
    // A fresh name without storage: size (0, 0), empty path.
    Texture();
    // Loads a true-colour image with red first in each pixel (RGB or RGBA); other layouts are
    // refused rather than converted. Mipmapped, minified with trilinear filtering. An image
    // larger than OpenGL allows is refused before it is decoded (loadSurface), and storage that
    // OpenGL fails to allocate is an error, never a black texture.
    explicit Texture(const std::string& filePath);
    // What the constructor reads and checks of the file, without OpenGL: its errors for a file
    // it would refuse, else the image's size.
    static glm::ivec2 checkImageFile(const std::string& filePath);

    static GLuint generateName();
    static void deleteName(GLuint name);

    glm::ivec2 getSize() const { return size; }
    const std::string& getFilePath() const { return filePath; }

    glm::ivec2 size{0, 0};
    std::string filePath;
};
