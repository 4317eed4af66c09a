// The size an image file claims, read from its header before anything is decoded, and the
// checks that keep a small hostile file from costing gigabytes and minutes to decode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

// The formats the engine decodes: those whose header it checks first. SDL_image knows more,
// but a format the engine cannot size beforehand would be decoded blind.
enum class ImageFormat { png, bmp, jpeg };

struct ImageHeader {
    ImageFormat format = ImageFormat::png;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The largest image the engine decodes, as 4-byte pixels: one 16384 x 16384 RGBA image.
constexpr std::uint64_t maxDecodedImageBytes = std::uint64_t(1) << 30;
// Image files are read whole before decoding; a real image within the decoded budget fits.
constexpr std::size_t maxImageFileBytes = std::size_t(1) << 30;

// What is wrong with a header; callers add the file's name.
class ImageHeaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The format and size of an image held in `data`. Refuses an unknown format, a damaged or
// truncated header, and a size the file is too short to hold: PNG data cannot inflate more than
// zlib's 1032:1, uncompressed BMP rows are stored whole, and Huffman-coded JPEG spends at least
// one bit per 8 x 8 block. The decoders would otherwise fill what the header claims.
ImageHeader readImageHeader(const std::uint8_t* data, std::size_t size);

// Refuses a side beyond maxSide (OpenGL's texture limit) and a decoded size beyond
// maxDecodedImageBytes.
void checkImageSize(const ImageHeader& header, std::int64_t maxSide);

const char* imageFormatName(ImageFormat format);
