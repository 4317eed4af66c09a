// Image headers read before decoding: the size each format claims, the fewest bytes that size
// needs, and the refusals of sizes beyond OpenGL's limit or the decoded budget. No context needed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/image_header.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Most significant byte first, as PNG stores its numbers: 13 becomes 00 00 00 0D. The cast keeps
// the low 8 bits of each shifted value.
void putBig32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(std::uint8_t(v >> shift));
}
// Least significant byte first, as BMP stores its numbers: 54 in 4 bytes becomes 36 00 00 00.
// `bytes` must not exceed 4, since shifting a 32-bit value by 32 is undefined.
void putLittle(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// The first `size` bytes, or all but the last `-size`.
Bytes cut(Bytes b, std::ptrdiff_t size) {
    // A 45-byte PNG cut by -12 keeps 33 bytes. A negative size must not exceed the length, or the
    // conversion to size_t wraps to a huge number.
    b.resize(std::size_t(size >= 0 ? size : std::ptrdiff_t(b.size()) + size));
    return b;
}

// Signature, IHDR and IEND without image data, 45 bytes in all. That is enough for a reader of
// headers, though not for a decoder. The defaults describe 8-bit RGBA.
Bytes png(std::uint32_t w, std::uint32_t h, std::uint8_t depth = 8, std::uint8_t colourType = 6) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The IHDR data is 13 bytes long: two 4-byte sides and the five single bytes that follow them.
    putBig32(b, 13);
    b.insert(b.end(), {'I', 'H', 'D', 'R'});
    putBig32(b, w);
    putBig32(b, h);
    b.insert(b.end(), {depth, colourType, 0, 0, 0});
    putBig32(b, 0);  // the checksum is the decoder's business
    putBig32(b, 0);
    b.insert(b.end(), {'I', 'E', 'N', 'D'});
    putBig32(b, 0);
    return b;
}

// A PNG header with a chunk claiming `length` bytes before its end.
Bytes pngWithChunk(std::uint32_t length) {
    // The last 12 bytes are the IEND chunk: length, type and checksum, 4 bytes each. The new chunk
    // takes its place.
    Bytes b = cut(png(5, 3), -12);
    // A claim of 2 would just fit. A claim of 3 needs 3 + 4 bytes with the checksum, one more than
    // the 6 that follow the type.
    putBig32(b, length);
    b.insert(b.end(), {'t', 'E', 'X', 't', 'a', 'b', 'c', 'd', 'e', 'f'});  // room for 2 bytes and a checksum
    return b;
}

// A 14-byte file header and a 40-byte info header without pixels. The sides are signed because a
// negative height marks rows stored top-down.
Bytes bmp(std::int32_t w, std::int32_t h, std::uint16_t bits = 32, std::uint32_t compression = 0) {
    Bytes b = {'B', 'M'};
    putLittle(b, 54, 4);
    putLittle(b, 0, 4);
    putLittle(b, 54, 4);
    putLittle(b, 40, 4);
    // The cast keeps the two's complement bits, so a height of -2 is written as FE FF FF FF.
    putLittle(b, std::uint32_t(w), 4);
    putLittle(b, std::uint32_t(h), 4);
    putLittle(b, 1, 2);
    putLittle(b, bits, 2);
    putLittle(b, compression, 4);
    // The fields written so far take 34 bytes; the remaining 20 of the info header are left at
    // zero.
    b.resize(54, 0);
    return b;
}

// The height comes before the width, as in the JPEG standard. Segment lengths count their own two
// bytes: 0x0B covers 2 for the length, 1 for the precision, 4 for the sides, 1 for the component
// count and 3 for the component.
Bytes jpeg(std::uint16_t w, std::uint16_t h, std::uint8_t frameMarker = 0xC0) {
    // An application segment, then the frame header.
    return Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F', 0xFF, frameMarker, 0x00, 0x0B, 8, std::uint8_t(h >> 8),
                 std::uint8_t(h), std::uint8_t(w >> 8), std::uint8_t(w), 1, 1, 0x11, 0};
}

struct HeaderCase {
    const char* name;
    Bytes bytes;
    // Compared when the header reads. In rows that expect an error it and the numbers after it are
    // fillers.
    ImageFormat format;
    // 64 bits wide because negating the lowest 32-bit height gives 2147483648, which an int32
    // cannot hold.
    std::int64_t width, height;
    // Zero where the format sets no lower bound that is used, as for run-length BMP.
    std::uint64_t minimumFileBytes;
    std::string error;  // empty when the header reads
};

// The 4000 x 4000 PNG has 4000 rows of 16001 bytes, 64004000 in all, and a 1032th of that rounds
// up to 62020. The 3 x 2 BMP pads rows of 9 bytes to 12, giving 24. The 17 x 9 JPEG has 3 x 2
// blocks, so 6 bits, rounded up to 1 byte.
const HeaderCase headerCases[] = {
    // PNG: filtered rows of 1 + ceil(w x bits / 8) bytes each, inflated at most 1032:1.
    {"png rgba", png(4000, 4000), ImageFormat::png, 4000, 4000, (4000ull * 16001 + 1031) / 1032, ""},
    {"png one-bit grey", png(16, 2, 1, 0), ImageFormat::png, 16, 2, 1, ""},
    {"png sixteen-bit rgb", png(10, 10, 16, 2), ImageFormat::png, 10, 10, 1, ""},
    {"png zero width", png(0, 5), ImageFormat::png, 0, 0, 0, "the PNG header gives an invalid size 0 x 5"},
    {"png width beyond 31 bits", png(0x80000000u, 5), ImageFormat::png, 0, 0, 0,
     "the PNG header gives an invalid size 2147483648 x 5"},
    {"png unknown colour type", png(1, 1, 8, 5), ImageFormat::png, 0, 0, 0, "the PNG header gives an unknown colour type 5"},
    {"png bad depth", png(1, 1, 3, 6), ImageFormat::png, 0, 0, 0, "the PNG header gives an invalid bit depth 3"},
    {"png chunk claiming 2 GB", pngWithChunk(0x7FFFFFFF), ImageFormat::png, 0, 0, 0,
     "chunk 1 of the PNG file claims 2147483647 bytes, more than the file holds"},
    {"png chunk one byte too long", pngWithChunk(3), ImageFormat::png, 0, 0, 0,
     "chunk 1 of the PNG file claims 3 bytes, more than the file holds"},
    {"png without IEND", cut(png(5, 3), -12), ImageFormat::png, 0, 0, 0, "the PNG file ends before its IEND chunk"},
    {"png cut in its header", cut(png(1, 1), 20), ImageFormat::png, 0, 0, 0,
     "the PNG header is truncated"},
    // BMP: uncompressed rows padded to 4 bytes, stored whole; top-down rows have a negative height.
    {"bmp", bmp(30000, 30000), ImageFormat::bmp, 30000, 30000, 30000ull * 30000 * 4, ""},
    {"bmp top-down 24-bit", bmp(3, -2, 24), ImageFormat::bmp, 3, 2, 24, ""},
    {"bmp run-length", bmp(100, 100, 8, 1), ImageFormat::bmp, 100, 100, 0, ""},
    {"bmp most negative height", bmp(2, INT32_MIN), ImageFormat::bmp, 2, 2147483648ll, 2 * 4 * 2147483648ull, ""},
    {"bmp zero width", bmp(0, 4), ImageFormat::bmp, 0, 0, 0, "the BMP header gives an invalid size 0 x 4"},
    {"bmp no pixel depth", bmp(4, 4, 0), ImageFormat::bmp, 0, 0, 0, "the BMP header gives an invalid pixel depth 0"},
    {"bmp cut in its header", cut(bmp(1, 1), 30), ImageFormat::bmp, 0, 0, 0,
     "the BMP header is truncated"},
    // JPEG: at least one bit per 8 x 8 block; arithmetic coding has no such floor.
    {"jpeg", jpeg(65535, 65535), ImageFormat::jpeg, 65535, 65535, (8192ull * 8192 + 7) / 8, ""},
    {"jpeg progressive", jpeg(17, 9, 0xC2), ImageFormat::jpeg, 17, 9, 1, ""},
    {"jpeg arithmetic", jpeg(8, 8, 0xC9), ImageFormat::jpeg, 0, 0, 0, "arithmetic-coded JPEG images are not supported"},
    {"jpeg zero height", jpeg(8, 0), ImageFormat::jpeg, 0, 0, 0, "the JPEG header gives an invalid size 8 x 0"},
    {"jpeg without frame", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, ImageFormat::jpeg, 0, 0, 0, "the JPEG file has no frame header"},
    {"jpeg cut in a segment length", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00}, ImageFormat::jpeg, 0, 0, 0,
     "the JPEG header is truncated"},
    {"jpeg frame cut short", cut(jpeg(8, 8), -8), ImageFormat::jpeg, 0, 0, 0,
     "the JPEG header is truncated"},
    {"unknown format", Bytes{'G', 'I', 'F', '8', '9', 'a'}, ImageFormat::png, 0, 0, 0,
     "unsupported image format (the engine reads PNG, BMP and JPEG files)"},
    {"empty file", Bytes{}, ImageFormat::png, 0, 0, 0, "unsupported image format (the engine reads PNG, BMP and JPEG files)"},
};

TEST(ImageHeader, ReadsTheClaimedSizeOrRefusesTheHeader) {
    for (const HeaderCase& c : headerCases) {
        SCOPED_TRACE(c.name);
        try {
            const ImageHeader header = readImageHeader(c.bytes.data(), c.bytes.size());
            // Reached when no exception came, so a row that expects an error fails here. In the
            // other direction, an unexpected error fails against the empty string in the catch.
            EXPECT_EQ(c.error, "") << "no error";
            EXPECT_EQ(header.format, c.format);
            EXPECT_EQ(header.width, c.width);
            EXPECT_EQ(header.height, c.height);
            EXPECT_EQ(header.minimumFileBytes, c.minimumFileBytes);
        } catch (const ImageHeaderError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

// Either outcome is accepted, since some cuts may leave a readable header. What fails is another
// exception type or a read past the end.
TEST(ImageHeader, EveryTruncationOfAHeaderIsRefusedOrReadWithoutOverrun) {
    for (const Bytes& full : {png(7, 3), bmp(7, 3), jpeg(7, 3)}) {
        for (std::size_t size = 0; size < full.size(); ++size) {
            // A heap copy of exactly `size` bytes, so that a read past its end is caught by the
            // sanitizer build.
            const Bytes part = cut(full, std::ptrdiff_t(size));
            try {
                // The result is dropped on purpose; at size 0 the pointer may be null.
                readImageHeader(part.data(), part.size());
            } catch (const ImageHeaderError&) {
            }
        }
    }
}

// The header is filled in by hand, so claims can be tested that no test file would have to back up
// with bytes.
struct SizeCase {
    const char* name;
    ImageHeader header;
    std::size_t fileBytes;
    std::string error;
};

TEST(ImageHeader, SizeChecksComeInTheOrderSideBudgetRoom) {
    // The first row sits on both limits: 16384 pixels per side, and at 4 bytes a pixel exactly
    // 1024 MiB. The second breaks the side limit and also claims far more than its 10 bytes, so
    // its message shows that the side is checked before the room.
    const SizeCase cases[] = {
        {"fits", {ImageFormat::png, 16384, 16384, 1000}, 1000, ""},
        {"side beyond the limit, before the room", {ImageFormat::png, 16385, 1, 1 << 30}, 10,
         "an image of 16385 x 1 pixels is larger than the 16384 pixels per side OpenGL allows"},
        {"tall side", {ImageFormat::bmp, 1, 20000, 0}, 10,
         "an image of 1 x 20000 pixels is larger than the 16384 pixels per side OpenGL allows"},
        {"decoded budget beyond the side limit", {ImageFormat::png, 32768, 16384, 0}, 10,
         "an image of 32768 x 16384 pixels is larger than the 1024 MiB the engine decodes"},
        {"too few bytes", {ImageFormat::png, 4000, 4000, 62016}, 68,
         "the file's 68 bytes cannot hold 4000 x 4000 pixels"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's name picks the limit. At 16384 the side check would answer for 32768 x 16384
        // before the budget was looked at, so that row gets 65536. Renaming it would change what
        // it tests.
        const std::int64_t maxSide = std::string(c.name).find("budget") != std::string::npos ? 65536 : 16384;
        try {
            checkImageSize(c.header, maxSide, c.fileBytes);
            EXPECT_EQ(c.error, "") << "no error";
        } catch (const ImageHeaderError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

TEST(ImageHeader, FilesJustLargeEnoughPass) {
    const Bytes header = png(4000, 4000);
    const ImageHeader read = readImageHeader(header.data(), header.size());
    // The bound is inclusive: 62020 bytes pass and 62019 do not. The size is passed as a number,
    // so the 45 bytes built above are enough.
    EXPECT_NO_THROW(checkImageSize(read, 16384, read.minimumFileBytes));
    EXPECT_THROW(checkImageSize(read, 16384, read.minimumFileBytes - 1), ImageHeaderError);
}

}  // namespace
