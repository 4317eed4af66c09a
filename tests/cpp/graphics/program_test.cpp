// Shader programs: files read from the resource tree, and the read, compile and link errors.
#include <filesystem>

#include "../gl_fixture.h"
#include "graphics/program.h"

namespace {

// Neither source has a #version line. OwnVersionLineFailsToCompile expects a file that brings its
// own to be refused, so sources written for these tests leave it out.
const char* const passVertex = "layout(location = 0) in vec2 position;\nvoid main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* const whiteFragment = "out vec4 color;\nvoid main() { color = vec4(1.0); }\n";

// Every test gets its own resource root holding a shaders directory.
class ProgramTest : public GLTest {
protected:
    // The name is relative to the shaders directory and may hold a subdirectory. Writing a name
    // again replaces its content, which the zero byte test uses.
    void write(const std::string& name, const std::string& source) { root.write("shaders/" + name, source); }

    // The message of the std::runtime_error that building the program throws, or a failure.
    std::string buildError(const std::string& vertex, const std::string& fragment, const std::string& geometry = "") {
        // Only std::runtime_error is caught, so an exception of an unrelated type leaves the
        // helper and fails the test by itself. If nothing is thrown, ADD_FAILURE records the
        // failure without stopping, and the empty string returned then fails the caller's
        // comparison too.
        try {
            Program program(vertex, fragment, geometry);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        ADD_FAILURE() << "the program was built";
        return {};
    }

    // Must be declared before sourcePath, whose initialiser reads root.path. Members are destroyed
    // in reverse order, so the directory also outlives the variable that names it.
    TemporaryDirectory root;
    ScopedEnvironment sourcePath{"OMRA_SOURCE_PATH", root.path.string()};
};

TEST_F(ProgramTest, BuildsFromFilesInSubdirectoriesOfTheShaderDirectory) {
    write("2D_shaders/pass.vert", passVertex);
    write("white.frag", whiteFragment);
    Program program("2D_shaders/pass.vert", "white.frag", "");
    GLint linked = 0;
    glGetProgramiv(program.getId(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // An empty geometry name means no geometry stage, so only the vertex and fragment shaders are
    // counted below.
    EXPECT_FALSE(program.geometryShader.has_value());
    GLint attached = 0;
    glGetProgramiv(program.getId(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);
}

TEST_F(ProgramTest, ShaderPathJoinsTheRootAndTheName) {
    // Takes over from the fixture's value for this test only. The local is destroyed before the
    // fixture's member, so the two settings nest.
    ScopedEnvironment elsewhere("OMRA_SOURCE_PATH", std::string("/opt/res"));
    EXPECT_EQ(Program::shaderPath("2D_shaders/2D.vert"), "/opt/res/shaders/2D_shaders/2D.vert");
}

TEST_F(ProgramTest, UnsetSourcePathIsNamedBeforeAnyFileIsRead) {
    ScopedEnvironment unset("OMRA_SOURCE_PATH", std::nullopt);
    // Neither file has been written. Had a file been opened first, the message would be about a
    // missing file instead of the variable.
    EXPECT_EQ(buildError("pass.vert", "white.frag"),
              "OMRA_SOURCE_PATH is not set: it must name the directory that holds the shaders folder (cannot load pass.vert)");
}

TEST_F(ProgramTest, NoContextIsRefusedBeforeAnyFileIsTouched) {
    ScopedEnvironment unset("OMRA_SOURCE_PATH", std::nullopt);
    // Three things are wrong at once: no context, no source path and no files. The message
    // expected below shows which check comes first.
    currentGLContext = nullptr;
    EXPECT_EQ(buildError("pass.vert", "white.frag"),
              "Trying to access OpenGL functions without having a valid gl context. Please create a Window.");
}

TEST_F(ProgramTest, UnreadableFilesAreErrorsNamingThemAndSayingWhy) {
    write("pass.vert", passVertex);
    const std::string missing = (root.path / "shaders/missing.frag").string();
    // The vertex file exists, so the fragment file is what fails. Read errors give the full path,
    // whereas compile errors give the name as it was passed.
    EXPECT_EQ(buildError("pass.vert", "missing.frag"), "Couldn't open " + missing + ": No such file or directory");
    // A directory given as a shader is no "file too large".
    std::filesystem::create_directories(root.path / "shaders/folder.frag");
    EXPECT_EQ(buildError("pass.vert", "folder.frag"),
              "Couldn't open " + (root.path / "shaders/folder.frag").string() + ": not a regular file");
}

TEST_F(ProgramTest, CompileErrorNamesTheFileAsPassedAndCarriesTheLog) {
    write("pass.vert", passVertex);
    // The missing semicolon after vec4(1.0) is the syntax error.
    write("broken.frag", "out vec4 color;\nvoid main() { color = vec4(1.0) }\n");
    const std::string message = buildError("pass.vert", "broken.frag");
    const std::string prefix = "broken.frag: Error in shader compilation: ";
    // The log's wording depends on the driver, so only the prefix is compared and the rest need
    // only be non-empty. The assertion stops the test here because the length check means nothing
    // after a wrong prefix.
    ASSERT_EQ(message.substr(0, prefix.size()), prefix);
    EXPECT_GT(message.size(), prefix.size()) << "empty compiler log";
}

// The driver would read the source up to the zero byte and compile what comes before it.
TEST_F(ProgramTest, AZeroByteInAShaderFileIsACompileErrorGivingItsOffset) {
    write("pass.vert", passVertex);
    // The length of 13 counts the zero byte and the 12 characters after it. Without it the string
    // would end at the zero byte and be empty.
    write("cut.frag", std::string(whiteFragment) + std::string("\0not a shader", 13));
    // Offsets count from 0, so the byte right after whiteFragment has an offset equal to that
    // source's size.
    EXPECT_EQ(buildError("pass.vert", "cut.frag"),
              "cut.frag: Error in shader compilation: the file holds a zero byte at offset " +
                  std::to_string(std::string(whiteFragment).size()));
    // The counterpart without a zero byte: the text appended after the same source must come back
    // in full.
    write("cut.frag", std::string(whiteFragment) + "void unused() {}\n");
    EXPECT_EQ(Program::loadSource("cut.frag"), std::string(whiteFragment) + "void unused() {}\n");
}

TEST_F(ProgramTest, OwnVersionLineFailsToCompile) {
    write("versioned.vert", std::string("#version 330\n") + passVertex);
    write("white.frag", whiteFragment);
    const std::string prefix = "versioned.vert: Error in shader compilation: ";
    EXPECT_EQ(buildError("versioned.vert", "white.frag").substr(0, prefix.size()), prefix);
}

TEST_F(ProgramTest, LinkErrorNamesBothFiles) {
    write("pass.vert", passVertex);
    // Compiles, but the function it calls is defined nowhere.
    write("undefined_call.frag", "vec4 shade();\nout vec4 color;\nvoid main() { color = shade(); }\n");
    const std::string message = buildError("pass.vert", "undefined_call.frag");
    const std::string prefix = "(pass.vert,undefined_call.frag): Error in shader linking: ";
    ASSERT_EQ(message.substr(0, prefix.size()), prefix);
    EXPECT_GT(message.size(), prefix.size()) << "empty linker log";
}

TEST_F(ProgramTest, LinkErrorWithGeometryStageNamesThreeFiles) {
    write("pass.vert", passVertex);
    write("white.frag", whiteFragment);
    // Compiles, but a geometry stage must declare its primitive types to link.
    write("undeclared.geom", "void main() {}\n");
    const std::string prefix = "(pass.vert,white.frag,undeclared.geom): Error in shader linking: ";
    // The names are listed in the order vertex, fragment, geometry.
    EXPECT_EQ(buildError("pass.vert", "white.frag", "undeclared.geom").substr(0, prefix.size()), prefix);
}

TEST_F(ProgramTest, GeometryStageIsAttachedWhenGiven) {
    write("pass.vert", passVertex);
    write("white.frag", whiteFragment);
    write("points.geom", "layout(points) in;\nlayout(points, max_vertices = 1) out;\nvoid main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n");
    Program program("pass.vert", "white.frag", "points.geom");
    ASSERT_TRUE(program.geometryShader.has_value());
    GLint attached = 0;
    glGetProgramiv(program.getId(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 3);
}

TEST_F(ProgramTest, FailedBuildDeletesWhatItMade) {
    write("pass.vert", passVertex);
    write("broken.frag", "void main() { nonsense }\n");
    // While nothing is freed, program and shader names are handed out one after the other, so
    // the failed build's program, vertex and fragment shader are the next three names.
    const GLuint marker = glCreateProgram();
    const GLuint probe = glCreateShader(GL_VERTEX_SHADER);
    ASSERT_EQ(probe, marker + 1) << "names are not sequential here; this test cannot see leaks";
    // The message is not needed, but the helper still reports a failure if the program builds
    // after all.
    buildError("pass.vert", "broken.frag");
    EXPECT_FALSE(glIsProgram(probe + 1));
    EXPECT_FALSE(glIsShader(probe + 2));
    EXPECT_FALSE(glIsShader(probe + 3));
    glDeleteShader(probe);
    glDeleteProgram(marker);
}

TEST_F(ProgramTest, ReadFileReturnsTheWholeContent) {
    const std::string content("line one\nline two\0with a zero byte", 33);
    const auto path = root.write("any.txt", content);
    // readFile takes the path as given, while loadSource looks a name up in the shaders directory.
    // A zero byte is ordinary content here and is refused only when the file is compiled.
    EXPECT_EQ(Program::readFile(path.string()), content);
    // An empty file gives an empty string and is not an error.
    EXPECT_EQ(Program::readFile(root.write("empty.txt", "").string()), "");
}

TEST_F(ProgramTest, ReadFileOfADirectoryIsAnError) {
    EXPECT_THROW(Program::readFile(root.path.string()), std::runtime_error);
}

}  // namespace
