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
    // The fewest bytes a file of this format and size can have: PNG data cannot inflate more
    // than zlib's 1032:1, uncompressed BMP rows are stored whole, and Huffman-coded JPEG spends
    // at least one bit per 8 x 8 block. The decoders would otherwise fill what the header claims.
    std::uint64_t minimumFileBytes = 0;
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
// truncated header, and a PNG file whose chunks run past its end or never reach IEND.
ImageHeader readImageHeader(const std::uint8_t* data, std::size_t size);

// Refuses, in this order, a side beyond maxSide (OpenGL's texture limit), a decoded size beyond
// maxDecodedImageBytes, and a file of fewer bytes than the size it claims needs.
void checkImageSize(const ImageHeader& header, std::int64_t maxSide, std::size_t fileBytes);

const char* imageFormatName(ImageFormat format);
