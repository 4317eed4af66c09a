// Textures: loading image files of every layout, and array textures built from surfaces.
#include <cstdint>
#include <memory>
#include <vector>

#include "../gl_fixture.h"
#include "graphics/sdl_shared.h"
#include "graphics/texture.h"
#include "graphics/texture_array.h"

namespace {

using Surface = std::shared_ptr<SDL_Surface>;

// A surface of the given SDL pixel format whose pixel (x, y) has colour pattern(x, y).
Surface makeSurface(Uint32 format, int w, int h, SDL_Color (*pattern)(int, int)) {
    Surface surface = ut::SDL_make_shared(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
    // SDL_make_shared passes a null pointer on as a null shared pointer, so a failed creation
    // shows up here. Throwing reports SDL's reason before the loop would dereference the surface.
    if (!surface) throw std::runtime_error(SDL_GetError());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const SDL_Color c = pattern(x, y);
            SDL_Rect pixel{x, y, 1, 1};
            // Filling a one-pixel rectangle leaves the byte order, pixel size and row padding to
            // SDL, so one loop serves each of the formats used here. SDL_MapRGBA drops the alpha
            // where the format has none.
            SDL_FillRect(surface.get(), &pixel, SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a));
        }
    return surface;
}

// Each channel depends on the position in its own way, so swapped channels, rows or columns show
// up. Pixel (1, 1) is 41, 32, 18, 199. Values past 255 wrap: at x = 7 red is 281, stored as 25.
// The alpha stays below 255 for x from 0 to 200, so a lost alpha channel is noticed in small
// images.
SDL_Color gradient(int x, int y) { return SDL_Color{Uint8(40 * x + 1), Uint8(30 * y + 2), Uint8(7 * x + 11 * y), Uint8(200 - x)}; }
// For formats without alpha, whose pixels read back with an alpha of 255.
SDL_Color opaqueGradient(int x, int y) { SDL_Color c = gradient(x, y); c.a = 255; return c; }

// Grey-scale PNGs cannot be made with IMG_SavePNG, so this writes one by hand: an 8-bit grey
// image in an uncompressed zlib stream.
std::string greyPNG(int w, int h) {
    // The CRC-32 that PNG requires, one bit at a time. The term 0u - (c & 1u) is all ones when the
    // low bit is set and zero otherwise, so the polynomial is applied only for a set bit.
    auto crc = [](const std::string& bytes) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (unsigned char byte : bytes) {
            c ^= byte;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    // PNG stores its integers with the highest byte first: 5 becomes 00 00 00 05.
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        // The length counts the data alone, while the checksum covers the type and the data but
        // not the length.
        return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc(type + data));
    };
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw += '\0';  // no filter
        // Pixel (x, y) has grey value 10x + y, so (4, 2) is 42. With the filter byte a row takes w
        // + 1 bytes, which makes 18 bytes for a 5 by 3 image.
        for (int x = 0; x < w; ++x) raw += char(10 * x + y);
    }
    std::uint32_t a = 1, b = 0;
    // The Adler-32 checksum that ends a zlib stream. The comma operator matters: b must add the
    // value of a that was just updated.
    for (unsigned char byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
    // A stored deflate block has a 16-bit length and only one block is written, so the rows with
    // their filter bytes must fit in 65535 bytes.
    const auto length = static_cast<std::uint16_t>(raw.size());
    // Two bytes of zlib header, then 01 for a final stored block, the length with its low byte
    // first, the complement of the length, the data and the checksum. For 18 bytes the length
    // fields are 12 00 ED FF.
    std::string zlib = std::string{'\x78', '\x01', '\x01'} + char(length & 0xFF) + char(length >> 8) +
                       char(~length & 0xFF) + char((~length >> 8) & 0xFF) + raw + be32((b << 16) | a);
    // After the width and height come bit depth 8 and colour type 0, which is grey, then zeros for
    // the compression, filter and interlace methods.
    const std::string header = be32(w) + be32(h) + std::string{'\x08', '\x00', '\x00', '\x00', '\x00'};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", "");
}

class TextureTest : public GLTest {
protected:
    std::string savePNG(const Surface& surface, const std::string& name) {
        const std::string path = (files.path / name).string();
        if (IMG_SavePNG(surface.get(), path.c_str()) != 0) throw std::runtime_error(SDL_GetError());
        return path;
    }

    // The message of the exception of type E that loading `path` throws.
    template <typename E>
    std::string loadError(const std::string& path) {
        // Only E is caught, so the type is tested along with the message. An std::invalid_argument
        // is no std::runtime_error: expecting the wrong one lets the exception out and fails the
        // test.
        try {
            Texture texture(path);
        } catch (const E& error) {
            return error.what();
        }
        ADD_FAILURE() << path << " was loaded";
        return {};
    }

    // Level 0 of a 2D texture as tightly packed bytes of the given format.
    static std::vector<unsigned char> texels(const Texture& texture, GLenum format, int channels) {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(texture.size.x * texture.size.y * channels));
        glBindTexture(GL_TEXTURE_2D, texture.getId());
        // The default alignment of 4 would pad rows of 9 bytes to 12, shifting the second row and
        // writing past the end of the vector, which holds 18 bytes for a 3 by 2 RGB texture. The
        // default is put back afterwards because this is context state that later reads share.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, bytes.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
        return bytes;
    }

    static GLint textureParameter(GLenum target, GLuint name, GLenum parameter) {
        GLint value = 0;
        glBindTexture(target, name);
        glGetTexParameteriv(target, parameter, &value);
        glBindTexture(target, 0);
        return value;
    }

    // OpenGL reports a width of 0 for a level that does not exist, and the tests use that to show
    // where a mipmap chain ends.
    static GLint levelParameter(GLenum target, GLuint name, int level, GLenum parameter) {
        GLint value = 0;
        glBindTexture(target, name);
        glGetTexLevelParameteriv(target, level, parameter, &value);
        glBindTexture(target, 0);
        return value;
    }

    static GLint levelWidth(GLenum target, GLuint name, int level) {
        return levelParameter(target, name, level, GL_TEXTURE_WIDTH);
    }

    TemporaryDirectory files;
};

TEST_F(TextureTest, EmptyTextureHasANameAndNothingElse) {
    Texture texture;
    EXPECT_NE(texture.getId(), 0u);
    EXPECT_EQ(texture.getSize(), glm::ivec2(0, 0));
    EXPECT_EQ(texture.getFilePath(), "");
}

TEST_F(TextureTest, RgbImageWithPaddedRowsLoadsTexelForTexel) {
    // Three pixels of three bytes: rows of 9 bytes, padded to 12 in the surface and for OpenGL.
    const std::string path = savePNG(makeSurface(SDL_PIXELFORMAT_RGB24, 3, 2, opaqueGradient), "rgb.png");
    Texture texture(path);
    EXPECT_EQ(texture.getSize(), glm::ivec2(3, 2));
    EXPECT_EQ(texture.getFilePath(), path);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, texture.getId(), 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    const auto bytes = texels(texture, GL_RGB, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const SDL_Color expected = opaqueGradient(x, y);
            // Texels are tightly packed row by row: (2, 1) starts at byte (1 * 3 + 2) * 3 = 15 of
            // 18.
            const unsigned char* texel = &bytes[static_cast<std::size_t>((y * 3 + x) * 3)];
            EXPECT_TRUE(colorNear({texel[0], texel[1], texel[2], 255}, expected, 0)) << "texel " << x << ", " << y;
        }
}

TEST_F(TextureTest, RgbaImageIsMipmappedWithTrilinearMinification) {
    const std::string path = savePNG(makeSurface(SDL_PIXELFORMAT_ABGR8888, 4, 4, gradient), "rgba.png");
    Texture texture(path);
    EXPECT_EQ(texture.getSize(), glm::ivec2(4, 4));
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, texture.getId(), 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, texture.getId(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, texture.getId(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // The sides go 4, 2, 1, so a width of 1 at level 2 shows that the chain reaches its end.
    EXPECT_EQ(levelWidth(GL_TEXTURE_2D, texture.getId(), 2), 1);
    const auto bytes = texels(texture, GL_RGBA, 4);
    // Texel 5 of a row length of 4 is (1, 1), four bytes each. Its alpha of 199 shows that
    // transparency survives loading.
    EXPECT_TRUE(colorNear({bytes[4 * 5], bytes[4 * 5 + 1], bytes[4 * 5 + 2], bytes[4 * 5 + 3]}, gradient(1, 1), 0));
}

TEST_F(TextureTest, PaletteImageIsNotTrueColour) {
    Surface indexed = ut::SDL_make_shared(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 8, SDL_PIXELFORMAT_INDEX8));
    ASSERT_TRUE(indexed);
    const SDL_Color colours[2] = {{255, 0, 0, 255}, {0, 0, 255, 255}};
    SDL_SetPaletteColors(indexed->format->palette, colours, 0, 2);
    const std::string path = savePNG(indexed, "palette.png");
    // Checks the premise first: had the image been expanded to true colour on the way, the refusal
    // below would not be about palettes.
    ASSERT_EQ(loadSurface(path)->format->BytesPerPixel, 1) << "the file did not stay a palette image";
    EXPECT_EQ(loadError<std::invalid_argument>(path), "Error in Texture::loadFromFile: format is not true color (" + path + ")");
}

TEST_F(TextureTest, GreyScaleImageIsNotTrueColour) {
    const std::string path = files.write("grey.png", greyPNG(5, 3)).string();
    // Shows that the file decodes, so the refusal below comes from its format and not from a
    // mistake in greyPNG.
    ASSERT_EQ(loadSurface(path)->w, 5) << "the hand-written grey PNG does not decode";
    EXPECT_EQ(loadError<std::invalid_argument>(path), "Error in Texture::loadFromFile: format is not true color (" + path + ")");
}

TEST_F(TextureTest, BlueFirstImageIsRefused) {
    // SDL's BMP files keep their pixels blue first.
    const std::string path = (files.path / "bgr.bmp").string();
    // The temporary surface lives until the end of the full expression, so the raw pointer stays
    // valid during the save.
    ASSERT_EQ(SDL_SaveBMP(makeSurface(SDL_PIXELFORMAT_RGB24, 2, 2, opaqueGradient).get(), path.c_str()), 0);
    // Three bytes per pixel rules out the "not true color" refusal, which leaves the channel order
    // as the reason.
    ASSERT_EQ(loadSurface(path)->format->BytesPerPixel, 3);
    EXPECT_EQ(loadError<std::invalid_argument>(path), "Error in Texture::loadFromFile: format not handled (" + path + ")");
}

TEST_F(TextureTest, MissingOrUndecodableFileIsAnErrorNamingIt) {
    const std::string missing = (files.path / "missing.png").string();
    EXPECT_EQ(loadError<std::runtime_error>(missing), "Couldn't open " + missing + ": No such file or directory");
    // The PNG signature is intact, so the file is recognised as a PNG and fails only at the chunk
    // that should follow.
    const std::string garbage = files.write("garbage.png", "\x89PNG\r\n\x1a\n and then nothing sensible").string();
    EXPECT_EQ(loadError<std::runtime_error>(garbage),
              "Error loading image " + garbage + ": the PNG file does not start with its IHDR chunk");
}

TEST_F(TextureTest, RefusedWithoutContextBeforeReadingTheFile) {
    currentGLContext = nullptr;
    // The file does not exist either, so getting this message shows that the context is checked
    // before the file is opened.
    EXPECT_EQ(loadError<std::runtime_error>((files.path / "missing.png").string()),
              "Trying to access OpenGL functions without having a valid gl context. Please create a Window.");
}

TEST_F(TextureTest, SharedSurfaceFreesWithSDL) {
    EXPECT_EQ(ut::SDL_make_shared(static_cast<SDL_Surface*>(nullptr)), nullptr);
    Surface surface = makeSurface(SDL_PIXELFORMAT_ABGR8888, 1, 1, gradient);
    // A weak pointer watches the surface without owning it, so it expires as soon as the last
    // owner lets go.
    std::weak_ptr<SDL_Surface> watcher = surface;
    surface.reset();
    EXPECT_TRUE(watcher.expired());
    auto palette = ut::SDL_make_shared(SDL_AllocPalette(4));
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->ncolors, 4);
}

// --- TextureArray ---

struct LevelCase {
    glm::ivec2 size;
    int levels;
};

// levelCount is called without an object or a context, so this table does not need the GL fixture.
class TextureArrayLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(TextureArrayLevels, FollowTheLargestSideCappedAtFour) {
    EXPECT_EQ(TextureArray::levelCount(GetParam().size), GetParam().levels);
}

// The count is the number of halvings, rounded down, until the larger side is 1, plus one. A side
// of 7 goes 7, 3, 1 and gives 3 levels, and 3 by 1 gives 2. A side of 128 would give 8 and is
// capped at 4.
INSTANTIATE_TEST_SUITE_P(Table, TextureArrayLevels,
                         ::testing::Values(LevelCase{{1, 1}, 1}, LevelCase{{2, 2}, 2}, LevelCase{{3, 1}, 2},
                                           LevelCase{{4, 7}, 3}, LevelCase{{8, 2}, 4}, LevelCase{{64, 128}, 4}));

class TextureArrayTest : public TextureTest {};

TEST_F(TextureArrayTest, LayersOfDifferentSizesShareTheLargestSize) {
    TextureArray array({makeSurface(SDL_PIXELFORMAT_ABGR8888, 64, 32, gradient),
                        makeSurface(SDL_PIXELFORMAT_ABGR8888, 16, 128, gradient)});
    EXPECT_EQ(array.getNbTextures(), 2);
    // The width and the height are maximised separately: 64 comes from the first image and 128
    // from the second, so neither image fills its layer.
    EXPECT_EQ(array.getMaxTextureSize(), glm::ivec2(64, 128));
    EXPECT_EQ(array.getTextureSize(0), glm::ivec2(64, 32));
    EXPECT_EQ(array.getTextureSize(1), glm::ivec2(16, 128));
    // Immutable storage of exactly four levels: level 3 exists, level 4 does not.
    EXPECT_EQ(levelWidth(GL_TEXTURE_2D_ARRAY, array.getId(), 0), 64);
    // Level 3 has halved the width three times: 64, 32, 16, 8.
    EXPECT_EQ(levelWidth(GL_TEXTURE_2D_ARRAY, array.getId(), 3), 8);
    EXPECT_EQ(levelWidth(GL_TEXTURE_2D_ARRAY, array.getId(), 4), 0);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D_ARRAY, array.getId(), GL_TEXTURE_IMMUTABLE_FORMAT), GL_TRUE);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D_ARRAY, array.getId(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
}

TEST_F(TextureArrayTest, SingleTwoByTwoImageHasTwoLevels) {
    TextureArray array({makeSurface(SDL_PIXELFORMAT_ABGR8888, 2, 2, gradient)});
    EXPECT_EQ(levelWidth(GL_TEXTURE_2D_ARRAY, array.getId(), 1), 1);
    EXPECT_EQ(levelWidth(GL_TEXTURE_2D_ARRAY, array.getId(), 2), 0);
}

TEST_F(TextureArrayTest, EachImageFillsTheTopLeftOfItsLayerWhateverItsFormat) {
    // The second layer is blue first and without alpha: it is converted for the upload.
    TextureArray array({makeSurface(SDL_PIXELFORMAT_ABGR8888, 4, 2, gradient),
                        makeSurface(SDL_PIXELFORMAT_BGR24, 3, 3, opaqueGradient)});
    // Layers are 4 wide, from the first image, and 3 high, from the second; there are two of them
    // with 4 bytes per texel, 96 bytes in all. RGBA rows are always a multiple of 4 bytes, so the
    // default pack alignment adds no padding.
    std::vector<unsigned char> bytes(4 * 3 * 2 * 4);
    glBindTexture(GL_TEXTURE_2D_ARRAY, array.getId());
    glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    auto texel = [&](int layer, int x, int y) {
        // Layers follow one another, each 3 rows of 4 texels. Texel (2, 2) of layer 1 starts at
        // ((1 * 3 + 2) * 4 + 2) * 4 = 88.
        const unsigned char* p = &bytes[static_cast<std::size_t>(((layer * 3 + y) * 4 + x) * 4)];
        return SDL_Color{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(colorNear(texel(0, 3, 1), gradient(3, 1), 0));
    EXPECT_TRUE(colorNear(texel(0, 0, 0), gradient(0, 0), 0));
    EXPECT_TRUE(colorNear(texel(1, 2, 2), opaqueGradient(2, 2), 0));
    EXPECT_TRUE(colorNear(texel(1, 0, 1), opaqueGradient(0, 1), 0));
}

TEST_F(TextureArrayTest, BadArgumentsAreRefused) {
    EXPECT_THROW(TextureArray({}), std::invalid_argument);
    EXPECT_THROW(TextureArray({Surface()}), std::invalid_argument);
    TextureArray array({makeSurface(SDL_PIXELFORMAT_ABGR8888, 1, 1, gradient)});
    // The array has one layer, so 1 is the first index past the end and -1 the last one before the
    // start.
    EXPECT_THROW(array.getTextureSize(1), std::out_of_range);
    EXPECT_THROW(array.getTextureSize(-1), std::out_of_range);
}

}  // namespace
