// Reading the size of PNG, BMP and JPEG images from their headers.
#include "graphics/image_header.h"

#include <cstring>
#include <string>

namespace {

// zlib's deflate never shrinks data by more than about 1032:1.
constexpr std::uint64_t maxDeflateRatio = 1032;

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}
std::uint16_t bigEndian16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }
std::uint32_t littleEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t littleEndian16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

std::string sizeText(std::int64_t w, std::int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

[[noreturn]] void refuse(const std::string& why) { throw ImageHeaderError(why); }

void requireBytes(std::size_t size, std::size_t needed, const char* format) {
    if (size < needed) refuse(std::string("the ") + format + " header is truncated");
}

// Every chunk must lie inside the file, up to the IEND chunk. SDL_image's reader does not report
// a read past the end to libpng, which would then go on checksumming as many bytes as a chunk
// claims: a few bytes claiming 2 GB would cost seconds of CPU each.
void checkPngChunks(const std::uint8_t* data, std::size_t size) {
    std::size_t pos = 8;
    for (std::size_t index = 0;; ++index) {
        if (size - pos < 12) refuse("the PNG file ends before its IEND chunk");
        const std::uint64_t length = bigEndian32(data + pos);
        if (length > size - pos - 12)
            refuse("chunk " + std::to_string(index) + " of the PNG file claims " + std::to_string(length) +
                   " bytes, more than the file holds");
        if (std::memcmp(data + pos + 4, "IEND", 4) == 0) return;
        pos += 12 + std::size_t(length);
    }
}

ImageHeader pngHeader(const std::uint8_t* data, std::size_t size) {
    // Signature, then the IHDR chunk: length 13, type, width, height, depth, colour type, ...
    requireBytes(size, 8 + 8 + 13, "PNG");
    if (bigEndian32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) refuse("the PNG file does not start with its IHDR chunk");
    ImageHeader header{ImageFormat::png, bigEndian32(data + 16), bigEndian32(data + 20), 0};
    if (header.width == 0 || header.height == 0 || header.width > 0x7FFFFFFF || header.height > 0x7FFFFFFF)
        refuse("the PNG header gives an invalid size " + sizeText(header.width, header.height));
    const int depth = data[24];
    int channels = 0;
    switch (data[25]) {
    case 0: case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 2: channels = 3; break;
    case 6: channels = 4; break;
    default: refuse("the PNG header gives an unknown colour type " + std::to_string(data[25]));
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        refuse("the PNG header gives an invalid bit depth " + std::to_string(depth));
    // The filtered rows that inflating the image data must produce; interlacing only adds to them.
    const std::uint64_t rowBytes = 1 + (std::uint64_t(header.width) * std::uint64_t(depth * channels) + 7) / 8;
    header.minimumFileBytes = (rowBytes * std::uint64_t(header.height) + maxDeflateRatio - 1) / maxDeflateRatio;
    checkPngChunks(data, size);
    return header;
}

ImageHeader bmpHeader(const std::uint8_t* data, std::size_t size) {
    requireBytes(size, 14 + 12, "BMP");
    const std::uint32_t infoSize = littleEndian32(data + 14);
    ImageHeader header{ImageFormat::bmp, 0, 0, 0};
    std::uint32_t bitsPerPixel = 0, compression = 0;
    if (infoSize == 12) {  // the old OS/2 header: 16-bit sides
        header.width = littleEndian16(data + 18);
        header.height = littleEndian16(data + 20);
        bitsPerPixel = littleEndian16(data + 24);
    } else {
        requireBytes(size, 14 + 20, "BMP");
        if (infoSize < 16) refuse("the BMP header gives an invalid header size " + std::to_string(infoSize));
        header.width = std::int32_t(littleEndian32(data + 18));
        // A negative height marks rows stored top to bottom.
        header.height = std::int32_t(littleEndian32(data + 22));
        if (header.height < 0) header.height = -header.height;
        bitsPerPixel = littleEndian16(data + 28);
        compression = littleEndian32(data + 30);
    }
    if (header.width <= 0 || header.height <= 0)
        refuse("the BMP header gives an invalid size " + sizeText(header.width, header.height));
    if (bitsPerPixel == 0 || bitsPerPixel > 32) refuse("the BMP header gives an invalid pixel depth " + std::to_string(bitsPerPixel));
    // Uncompressed and bit-field images store every row, padded to 4 bytes; run-length ones are
    // left to the decoded-size budget.
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed) {
        const std::uint64_t rowBytes = (std::uint64_t(header.width) * bitsPerPixel + 31) / 32 * 4;
        header.minimumFileBytes = rowBytes * std::uint64_t(header.height);
    }
    return header;
}

bool isJpegFrameMarker(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

ImageHeader jpegHeader(const std::uint8_t* data, std::size_t size) {
    std::size_t pos = 2;
    for (;;) {
        while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes before a marker
        if (pos >= size || data[pos - 1] != 0xFF) refuse("the JPEG file has no frame header");
        const std::uint8_t marker = data[pos++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a segment
        if (marker == 0xD9 || marker == 0xDA) refuse("the JPEG file has no frame header");
        if (pos + 2 > size) refuse("the JPEG header is truncated");
        const std::size_t length = bigEndian16(data + pos);
        if (length < 2) refuse("the JPEG file has a segment of invalid length");
        if (isJpegFrameMarker(marker)) {
            requireBytes(size, pos + 8, "JPEG");
            if (length < 8) refuse("the JPEG frame header is truncated");
            // Arithmetic coding (frame markers 0xC9 to 0xCF) can spend far less than a bit on a
            // block, so its size cannot be bounded by the file's; it is rare and refused.
            if (marker >= 0xC9) refuse("arithmetic-coded JPEG images are not supported");
            ImageHeader header{ImageFormat::jpeg, bigEndian16(data + pos + 5), bigEndian16(data + pos + 3), 0};
            if (header.width == 0 || header.height == 0)
                refuse("the JPEG header gives an invalid size " + sizeText(header.width, header.height));
            // Every 8 x 8 block of the first component costs at least one bit of Huffman code.
            const std::uint64_t blocks = std::uint64_t((header.width + 7) / 8) * std::uint64_t((header.height + 7) / 8);
            header.minimumFileBytes = (blocks + 7) / 8;
            return header;
        }
        pos += length;
    }
}

}  // namespace

const char* imageFormatName(ImageFormat format) {
    switch (format) {
    case ImageFormat::png: return "PNG";
    case ImageFormat::bmp: return "BMP";
    case ImageFormat::jpeg: return "JPEG";
    }
    return "image";
}

ImageHeader readImageHeader(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(data, pngSignature, 8) == 0) return pngHeader(data, size);
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return bmpHeader(data, size);
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return jpegHeader(data, size);
    refuse("unsupported image format (the engine reads PNG, BMP and JPEG files)");
}

void checkImageSize(const ImageHeader& header, std::int64_t maxSide, std::size_t fileBytes) {
    if (header.width > maxSide || header.height > maxSide)
        refuse("an image of " + sizeText(header.width, header.height) + " pixels is larger than the " +
               std::to_string(maxSide) + " pixels per side OpenGL allows");
    if (std::uint64_t(header.width) * std::uint64_t(header.height) * 4 > maxDecodedImageBytes)
        refuse("an image of " + sizeText(header.width, header.height) + " pixels is larger than the " +
               std::to_string(maxDecodedImageBytes >> 20) + " MiB the engine decodes");
    if (header.minimumFileBytes > fileBytes)
        refuse("the file's " + std::to_string(fileBytes) + " bytes cannot hold " + sizeText(header.width, header.height) +
               " pixels");
}
