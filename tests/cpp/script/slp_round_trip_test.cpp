// Round trips through tools/slp_writer.py: frames that the writer encodes, the decoder must turn
// back into the same pixels, each frame at its place in the sheet and nothing outside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include <pybind11/embed.h>

#include "units/slp_test_support.h"
#include "units/slp_file.h"

namespace py = pybind11;
using namespace slp_test;

namespace {

// The frame generators, run in the embedded interpreter. Every generator returns Frame objects
// whose pixels are all encodable, so the round trip must be exact.
const char* generators = R"(
import numpy as np
import slp_writer as w

def random_runs(rng, width, height, colours, white_missing=False):
    img = np.zeros((height, width, 4), np.uint8)
    for y in range(height):
        x = 0
        while x < width:
            n = int(rng.integers(1, 40))
            kind = int(rng.integers(0, 6))
            span = slice(x, min(width, x + n))
            if kind == 1:      # a run of one colour (a fill)
                img[y, span] = (*colours[int(rng.integers(len(colours)))], 255)
            elif kind == 2:    # distinct colours (a draw)
                for i in range(span.start, span.stop):
                    img[y, i] = (*colours[int(rng.integers(len(colours)))], 255)
            elif kind == 3:
                img[y, span] = (0, 0, 0, 100)
            elif kind == 4:    # player colour, runs and singles
                img[y, span] = (int(rng.integers(1, 255)), 0, 0, 0)
                if n % 2:
                    img[y, span.start, 0] = int(rng.integers(1, 255))
            elif kind == 5 and white_missing:
                img[y, span] = (255, 255, 255, 255)
            x += n
    return img

def every_kind(seed):
    rng = np.random.default_rng(seed)
    frames = []
    for i in range(14):
        palette = i % 7
        colours = w.load_palette(palette)
        width, height = int(rng.integers(1, 90)), int(rng.integers(1, 12))
        img = random_runs(rng, width, height, colours, white_missing=(255, 255, 255) not in colours)
        frames.append(w.Frame(img, hotspot=(i, -i), palette=palette))
    return frames

def long_runs(seed):
    colours = w.load_palette(0)
    img = np.zeros((6, 4700, 4), np.uint8)
    img[0, 0] = img[0, 4600] = (*colours[9], 255)               # a skip beyond 4095
    for x in range(300):                                          # a greater draw
        img[1, x] = (*colours[x % 256], 255)
    img[2, 10:310] = (*colours[77], 255)                          # fills beyond 255
    img[3, 0:300] = (0, 0, 0, 100)                                # shadows beyond 255
    img[4, 0:300] = (41, 0, 0, 0)                                 # player fills beyond 255
    img[5, 0:300, 0] = np.arange(300) % 254 + 1                   # a player draw beyond 255
    return [w.Frame(img)]

def many_frames(seed):
    rng = np.random.default_rng(seed)
    colours = w.load_palette(0)
    return [w.Frame(random_runs(rng, 12, 9, colours)) for _ in range(50)]

def transparent_rows(seed):
    colours = w.load_palette(0)
    img = np.zeros((5, 6, 4), np.uint8)
    img[2, 3] = (*colours[200], 255)
    return [w.Frame(img), w.Frame(np.zeros((2, 2, 4), np.uint8))]
)";

// Sets up the real palette table of the resource root, restoring the previous table after.
class SlpRoundTrip : public ::testing::TestWithParam<const char*> {
protected:
    // The order matters: the table is copied before it is emptied, and the tools directory is on
    // sys.path before the generators run, because their import of slp_writer happens during exec.
    void SetUp() override {
        saved = slpPalettes();
        slpPalettes().clear();
        py::module_::import("sys").attr("path").attr("insert")(0, toolsDir());
        scope = py::dict();
        // With one dict as both globals and locals, the script's functions, np and w all land in
        // scope. The functions look each other up there when called, so every_kind still finds
        // random_runs after exec has returned.
        py::exec(generators, scope);
    }
    void TearDown() override { slpPalettes() = saved; }

    // From the resource root the harness names: __FILE__ may be relative to a build directory
    // (a compiler cache rewrites paths), which means nothing from where the tests run.
    static std::string toolsDir() {
        // The environment variable wins. Without it the path is built from this source file by
        // going three directories up, so /r/tests/cpp/script leads to /r/tools; lexically_normal
        // folds the ".." parts as text, without touching the disk.
        if (const char* root = std::getenv("OMRA_SOURCE_PATH")) return (std::filesystem::path(root) / "tools").string();
        return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "tools").lexically_normal().string();
    }

    std::vector<std::shared_ptr<SDL_Palette>> saved;
    py::dict scope;
};

TEST_P(SlpRoundTrip, DecodesToTheWrittenPixels) {
    ScratchDir dir;
    const std::string path = (dir.path() / "round.slp").string();
    // The test parameter is the name of a Python function in scope. Seven is its seed, which
    // long_runs and transparent_rows ignore; the frames stay here as the reference for the
    // comparison.
    py::list frames = scope[GetParam()](7);
    scope["w"].attr("write_slp")(path, frames);

    std::vector<SpriteRect> rects;
    auto sheet = loadSlpSheet(path, rects);
    ASSERT_EQ(rects.size(), py::len(frames));

    std::vector<bool> covered(std::size_t(sheet->w) * std::size_t(sheet->h));
    for (std::size_t i = 0; i < rects.size(); ++i) {
        py::object frame = frames[i];
        const SpriteRect& r = rects[i];
        const auto hotspot = frame.attr("hotspot").cast<std::pair<int, int>>();
        EXPECT_EQ(r.w, frame.attr("width").cast<int>());
        EXPECT_EQ(r.h, frame.attr("height").cast<int>());
        EXPECT_EQ(std::make_pair(r.hotspotX, r.hotspotY), hotspot);
        // tobytes gives the numpy array in row order, four bytes per pixel. The std::string
        // carries its length, so zero bytes inside do not cut it short.
        const std::string pixels = frame.attr("pixels").attr("tobytes")().cast<std::string>();
        int mismatches = 0;
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) {
                Uint32 expected;
                // Copies the four channel bytes in memory order, which avoids an unaligned read.
                // On a little-endian machine (10, 20, 30, 255) becomes 0xff1e140a.
                std::memcpy(&expected, pixels.data() + (std::size_t(y) * r.w + x) * 4, 4);
                // Marked whether or not the pixel matches, so transparent pixels inside a frame
                // count as its own and the sweep below looks only at what lies outside the frames.
                covered[std::size_t(r.y + y) * sheet->w + std::size_t(r.x + x)] = true;
                // The counter is touched only when the pixels differ, and the first five
                // differences of a frame are reported. Later ones add no message, but the test has
                // already failed by then.
                if (pixel(sheet.get(), r.x + x, r.y + y) != expected && mismatches++ < 5)
                    ADD_FAILURE() << "frame " << i << " pixel (" << x << ", " << y << "): " << std::hex
                                  << pixel(sheet.get(), r.x + x, r.y + y) << " instead of " << expected;
            }
    }
    for (int y = 0; y < sheet->h; ++y)
        for (int x = 0; x < sheet->w; ++x)
            if (!covered[std::size_t(y) * sheet->w + std::size_t(x)]) {
                // Such pixels must be zero in all four channels. ASSERT ends the test at the first
                // stray pixel instead of reporting a whole region.
                ASSERT_EQ(pixel(sheet.get(), x, y), 0u) << "(" << x << ", " << y << ") lies outside every frame";
            }
}

// Each string is both the key looked up in scope and the suffix of the test's name, so a new
// generator needs an entry here and a name made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Writer, SlpRoundTrip,
                         ::testing::Values("every_kind", "long_runs", "many_frames", "transparent_rows"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
