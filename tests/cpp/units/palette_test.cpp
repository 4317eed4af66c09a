// Palette files in the JASC text format, and the process-wide palette table that SLP loads fill.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "slp_test_support.h"
#include "units/palette.h"
#include "units/slp_file.h"

using namespace slp_test;

namespace {

// Checks the palette text loader and the process-wide table that SLP loads rely on. Each row of
// the case table is written to a scratch file and given to loadPalette, whose result is compared
// with a list of colours, with null, or with an error message. The fixture tests work on the table
// behind slpPalettes() and on an environment variable, both shared by the whole process, so the
// fixture saves them before a test and puts them back after it. A test that needs palettes of its
// own writes a resource tree first and then loads a sheet, because a load with an empty table is
// what fills it.
struct PaletteFileCase {
    const char* name;
    std::string text;
    std::vector<SDL_Color> colours;  // expected when no error
    std::string error;               // expected message, empty when the file loads
};

// Must stay above the table that follows: both are built at start-up in the order of their
// definitions, and most rows copy this string.
const std::string header = "JASC-PAL\n0100\n";

const PaletteFileCase paletteFileCases[] = {
    {"three colours", header + "3\n1 2 3\n40 50 60\n255 254 253\n", {{1, 2, 3, 255}, {40, 50, 60, 255}, {255, 254, 253, 255}}, ""},
    {"carriage returns and extra spacing", "JASC-PAL\r\n0100\r\n2\r\n 7\t8  9\r\n10 11 12 extra\r\n", {{7, 8, 9, 255}, {10, 11, 12, 255}}, ""},
    {"channels keep their low eight bits", header + "2\n256 -1 511\n0 1000 -256\n", {{0, 255, 255, 255}, {0, 232, 0, 255}}, ""},
    {"count with leading blanks, a sign and trailing text", header + "  +1 colours\n5 6 7\n", {{5, 6, 7, 255}}, ""},
    {"lines past the count are ignored", header + "1\n5 6 7\nnot a colour\n", {{5, 6, 7, 255}}, ""},
    {"last line without a newline", header + "1\n5 6 7", {{5, 6, 7, 255}}, ""},
    {"count of zero", header + "0\n", {}, ""},
    {"negative count", header + "-4\n1 2 3\n", {}, ""},
    {"count that is no number", header + "many\n", {}, "stoi"},
    {"empty count line", header + "\n1 2 3\n", {}, "stoi"},
    {"file of two lines", header, {}, "stoi"},
    {"count beyond 32 bits", header + "99999999999\n", {}, "stoi"},
    {"count beyond the colour lines", header + "5\n1 2 3\n4 5 6\n7 8 9\n", {}, "expected 5 colours, found 3"},
    {"huge count on a short file", header + "2000000000\n1 2 3\n", {}, "expected 2000000000 colours, found 1"},
    {"colour line with two integers", header + "2\n1 2 3\n4 5\n", {}, "line 5 does not hold three integers"},
    {"colour line with a word", header + "1\nred green blue\n", {}, "line 4 does not hold three integers"},
    {"empty colour line", header + "2\n\n1 2 3\n", {}, "line 4 does not hold three integers"},
};

// One scratch file name is reused, so each case overwrites the text of the one before. A case with
// an error message expects a throw; one without colours or message expects a null palette.
TEST(PaletteFile, LoadsColoursOrFailsWithTheExpectedError) {
    ScratchDir dir;
    for (const auto& c : paletteFileCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.writeText("test.pal", c.text);
        if (!c.error.empty()) {
            try {
                loadPalette(path);
                ADD_FAILURE() << "no error";
            } catch (const std::invalid_argument& e) {
                // The two conversion errors derive from std::logic_error, so the
                // std::runtime_error handler further down would not catch them. Separate handlers
                // pin down that loadPalette adds the path to the message yet keeps the exception's
                // type.
                EXPECT_EQ(c.error, "stoi");
                EXPECT_EQ(e.what(), "Error loading palette " + path + ": stoi");
            } catch (const std::out_of_range& e) {
                EXPECT_EQ(c.error, "stoi");
                EXPECT_EQ(e.what(), "Error loading palette " + path + ": stoi");
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(e.what(), "Error loading palette " + path + ": " + c.error);
            }
            continue;
        }
        auto palette = loadPalette(path);
        if (c.colours.empty()) {
            EXPECT_FALSE(palette);
            continue;
        }
        ASSERT_TRUE(palette);
        // Asserted rather than expected, because the loop below indexes the expected colours by
        // the palette's own count.
        ASSERT_EQ(palette->ncolors, int(c.colours.size()));
        for (int i = 0; i < palette->ncolors; ++i) {
            const SDL_Color& got = palette->colors[i];
            const SDL_Color& want = c.colours[std::size_t(i)];
            EXPECT_EQ(std::vector<int>({got.r, got.g, got.b, got.a}), std::vector<int>({want.r, want.g, want.b, want.a}))
                << "colour " << i;
        }
    }
}

// Files that cannot be read say why, naming the file, instead of failing in the count
// conversion; a directory or a device is not read at all.
TEST(PaletteFile, UnreadableFilesAreErrorsNamingThem) {
    ScratchDir dir;
    const std::string missing = (dir.path() / "missing.pal").string();
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {missing, "Error loading palette " + missing + ": No such file or directory"},
        {dir.path().string(), "Error loading palette " + dir.path().string() + ": not a regular file"},
        {"/dev/zero", "Error loading palette /dev/zero: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            loadPalette(c.path);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// Sets OMRA_SOURCE_PATH (or unsets it) and empties the palette table; both are restored after.
class PaletteTable : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string, since the pointer from getenv may no longer be valid
        // once a test calls setenv. An unset variable leaves savedRoot empty, which TearDown tells
        // apart from a variable set to an empty text.
        if (const char* root = std::getenv("OMRA_SOURCE_PATH")) savedRoot = root;
        // The copy shares ownership of the palettes, so clearing the table on the next line does
        // not destroy them.
        savedTable = slpPalettes();
        slpPalettes().clear();
    }
    void TearDown() override {
        if (savedRoot) setenv("OMRA_SOURCE_PATH", savedRoot->c_str(), 1);
        else unsetenv("OMRA_SOURCE_PATH");
        slpPalettes() = savedTable;
    }

    // A resource tree with the seven palettes of 256 colours; palette p's colour k is (k, p, 0).
    void writePalettes(const ScratchDir& dir, int skipped = -1, int emptied = -1) {
        // The default of -1 for skipped and emptied equals no palette number, so by default all
        // seven files are complete. An emptied file still holds 256 colour lines, but its count of
        // 0 makes the loader ignore them.
        for (int p = 0; p < 7; ++p) {
            if (p == skipped) continue;
            std::string text = header + (p == emptied ? "0" : "256") + "\n";
            for (int k = 0; k < 256; ++k) text += std::to_string(k) + " " + std::to_string(p) + " 0\n";
            // The first character of the table's path is dropped to make it relative to the
            // scratch directory.
            dir.writeText(std::string(slpPaletteFiles[p]).substr(1), text);
        }
        setenv("OMRA_SOURCE_PATH", dir.path().c_str(), 1);
    }

    // Returns the message of the failed load, or an empty string when the load succeeds, so
    // comparing with "" is a check for success.
    std::string loadError(const std::string& path) {
        std::vector<SpriteRect> rects;
        try {
            loadSlpSheet(path, rects);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    std::optional<std::string> savedRoot;
    std::vector<std::shared_ptr<SDL_Palette>> savedTable;
};

TEST_F(PaletteTable, TheRepositoryPalettesHaveTwoHundredFiftySixColoursEach) {
    // Relies on SetUp having saved the root: the variable itself is left as it was, so the
    // palettes come from the real resource tree.
    ASSERT_TRUE(savedRoot) << "the test runner sets OMRA_SOURCE_PATH";
    loadSlpPalettes();
    ASSERT_EQ(slpPalettes().size(), 7u);
    for (const auto& palette : slpPalettes()) {
        ASSERT_TRUE(palette);
        EXPECT_EQ(palette->ncolors, 256);
    }
}

TEST_F(PaletteTable, FirstLoadFillsTheTableFromTheResourceRootOnce) {
    ScratchDir dir;
    writePalettes(dir);
    // Properties 0x50000 select palette 5, and the stream draws its colour 9, which writePalettes
    // stored as (9, 5, 0).
    const std::string slp = dir.write("one.slp", buildSlp({oneRowFrame(1, {0x04, 9, 0x0F}, 0x50000)}));
    std::vector<SpriteRect> rects;
    auto sheet = loadSlpSheet(slp, rects);
    EXPECT_EQ(pixel(sheet.get(), 0, 0), 0xFF000509u);  // (9, 5, 0, 255)
    ASSERT_EQ(slpPalettes().size(), 7u);

    // Never reloaded: the files may change or vanish afterwards.
    const auto first = slpPalettes()[0];
    std::filesystem::remove_all(dir.path() / "res");
    loadSlpSheet(slp, rects);
    // Compares addresses. Holding the first palette in a local keeps its address from being
    // reused, so equality proves that the entry was not replaced.
    EXPECT_EQ(slpPalettes()[0], first);
}

TEST_F(PaletteTable, UnsetResourceRootFailsBeforeAnyFileIsRead) {
    unsetenv("OMRA_SOURCE_PATH");
    ScratchDir dir;
    // The SLP file does not exist either, yet the expected message is about the palettes: the
    // table is filled before the sheet file is opened.
    EXPECT_EQ(loadError((dir.path() / "missing.slp").string()),
              "Error loading SLP palettes: OMRA_SOURCE_PATH is not set, so the palette directory cannot be found");
    EXPECT_TRUE(slpPalettes().empty());
}

TEST_F(PaletteTable, AMissingPaletteFileStopsTheFillingAndLaterFramesCannotUseIt) {
    ScratchDir dir;
    writePalettes(dir, 4);
    const std::string first = dir.write("a.slp", buildSlp({oneRowFrame(1, {0x04, 1, 0x0F}, 0x10000)}));
    EXPECT_EQ(loadError(first), "Error loading palette " + (dir.path() / "res/palettes/AoE2-HD_4_PineTree.pal").string() +
                                    ": No such file or directory");
    // Files are loaded in table order, so the failure at number 4 leaves entries 0 to 3 in place.
    EXPECT_EQ(slpPalettes().size(), 4u);

    // The table is not empty any more, so it is not refilled: palettes 0 to 3 work, 4 to 6 fail.
    EXPECT_EQ(loadError(first), "");
    const std::string later = dir.write("b.slp", buildSlp({oneRowFrame(1, {0x04, 1, 0x0F}, 0x50000)}));
    // 327680 is 0x50000 in decimal, the raw properties value and not the palette number 5.
    EXPECT_EQ(loadError(later), "Error when processing SLP: " + later + " \nCouldn't read palette 327680");
}

TEST_F(PaletteTable, APaletteOfNoColoursLeavesAnEmptyEntry) {
    ScratchDir dir;
    writePalettes(dir, -1, 3);
    const std::string slp = dir.write("c.slp", buildSlp({oneRowFrame(1, {0x04, 1, 0x0F}, 0x30000)}));
    EXPECT_EQ(loadError(slp), "Error when processing SLP: " + slp + " \nCouldn't read palette 196608");
    // The null entry keeps its slot. Were it left out, palettes 4 to 6 would move down by one and
    // frames would take the wrong colours.
    ASSERT_EQ(slpPalettes().size(), 7u);
    EXPECT_FALSE(slpPalettes()[3]);
    EXPECT_TRUE(slpPalettes()[6]);
}

}  // namespace
