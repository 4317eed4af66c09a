// The engine's log: levels, threshold, handler, and the SDL output it falls back to.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "base/engine_log.h"

namespace {

using Line = std::pair<int, std::string>;

// Keeps what reaches SDL's output (with SDL's priority) and what reaches the handler (with the
// engine's level); puts the default threshold and output back at the end.
class EngineLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_LogGetOutputFunction(&previousFunction, &previousData);
        SDL_LogSetOutputFunction(collect, this);
    }
    void TearDown() override {
        // Handlers set by these tests may capture the fixture, so they must go before it is
        // destroyed: a line logged later would otherwise call into a dead object.
        setLogHandler(LogHandler());
        setLogThreshold(static_cast<int>(LogLevel::Info));
        SDL_LogSetOutputFunction(previousFunction, previousData);
    }
    void handOver() {
        // The level is kept as its integer value, so tests compare against numbers: Info is 20,
        // Warning 30, Error 40.
        setLogHandler([this](LogLevel level, const std::string& text) { handled.emplace_back(static_cast<int>(level), text); });
    }

    std::vector<Line> sdlLines;
    std::vector<Line> handled;

private:
    // SDL takes a plain C callback, hence a static function: the fixture comes back through the
    // data pointer given in SetUp, and the category is ignored.
    static void collect(void* data, int, SDL_LogPriority priority, const char* message) {
        static_cast<EngineLogTest*>(data)->sdlLines.emplace_back(priority, message);
    }
    SDL_LogOutputFunction previousFunction = nullptr;
    void* previousData = nullptr;
};

}  // namespace

TEST_F(EngineLogTest, DefaultOutputIsSdlsWithTheMatchingPriority) {
    logLine(LogLevel::Info, "Running");
    logLine(LogLevel::Warning, "careful");
    logLine(LogLevel::Error, "Error - unimplemented SLP command");
    EXPECT_EQ(sdlLines, (std::vector<Line>{{SDL_LOG_PRIORITY_INFO, "Running"},
                                           {SDL_LOG_PRIORITY_WARN, "careful"},
                                           {SDL_LOG_PRIORITY_ERROR, "Error - unimplemented SLP command"}}));
}

TEST_F(EngineLogTest, TheThresholdDropsLowerLevelsOnly) {
    EXPECT_EQ(logThreshold(), static_cast<int>(LogLevel::Info));
    handOver();
    // The threshold itself passes: at 30, Debug and Info are dropped while Warning (30) and Error
    // (40) reach the handler.
    setLogThreshold(static_cast<int>(LogLevel::Warning));
    logLine(LogLevel::Debug, "debug");
    logLine(LogLevel::Info, "info");
    logLine(LogLevel::Warning, "warning");
    logLine(LogLevel::Error, "error");
    EXPECT_EQ(handled, (std::vector<Line>{{30, "warning"}, {40, "error"}}));
    // A line the handler took is not printed by SDL as well.
    EXPECT_TRUE(sdlLines.empty());
}

TEST_F(EngineLogTest, AThresholdAboveErrorSilencesEverything) {
    // Error is 40, so a threshold of 41 drops it. No handler is set, so a line that got through
    // would land in sdlLines.
    setLogThreshold(static_cast<int>(LogLevel::Error) + 1);
    logLine(LogLevel::Error, "error");
    EXPECT_TRUE(sdlLines.empty());
}

TEST_F(EngineLogTest, AFailingHandlerLosesNoLine) {
    // The exception must stay inside logLine: if it escaped, the test would fail at the call.
    setLogHandler([](LogLevel, const std::string&) { throw std::runtime_error("handler broke"); });
    logLine(LogLevel::Error, "Trying to set a pixel outside of the surface");
    EXPECT_EQ(sdlLines, (std::vector<Line>{{SDL_LOG_PRIORITY_ERROR, "Trying to set a pixel outside of the surface"}}));
    // The handler is still in place, and still called.
    logLine(LogLevel::Info, "again");
    EXPECT_EQ(sdlLines.size(), 2u);
}

TEST_F(EngineLogTest, ALineLoggedByTheHandlerGoesToSdl) {
    setLogHandler([this](LogLevel level, const std::string& text) {
        handled.emplace_back(static_cast<int>(level), text);
        // Logged while the handler is still running. Passing it to the handler again would recurse
        // without end, so it is expected in sdlLines and only the outer line in handled.
        logLine(LogLevel::Info, "from inside");
    });
    logLine(LogLevel::Info, "outside");
    EXPECT_EQ(handled, (std::vector<Line>{{20, "outside"}}));
    EXPECT_EQ(sdlLines, (std::vector<Line>{{SDL_LOG_PRIORITY_INFO, "from inside"}}));
}

TEST_F(EngineLogTest, AnEmptyHandlerRestoresSdlsOutput) {
    handOver();
    logLine(LogLevel::Info, "handled");
    setLogHandler(LogHandler());
    logLine(LogLevel::Info, "printed");
    EXPECT_EQ(handled, (std::vector<Line>{{20, "handled"}}));
    EXPECT_EQ(sdlLines, (std::vector<Line>{{SDL_LOG_PRIORITY_INFO, "printed"}}));
}
