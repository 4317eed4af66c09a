// The simulation in C++ alone, as a server, a save game or a training loop runs it: a windowless
// window with a terrain, units, a path, visibility and a timer, stepped with no OpenGL context
// and no interpreter.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/callback.h"
#include "core/context.h"
#include "core/timer.h"
#include "core/window.h"
#include "graphics/gl_context.h"
#include "terrain/heightmap.h"
#include "units/unit.h"
#include "units/unit_manager.h"

namespace {

class StepRecorder : public Callback {
public:
    explicit StepRecorder(const Window& window) : window(window) {}
    void call() override { times.push_back(window.simulationTime); }

    const Window& window;
    std::vector<std::int64_t> times;
};

// Any OpenGL call the simulation made would find no context: the GL objects' checks throw, so
// the test fails rather than passing on a context another test left behind.
class WithoutOpenGL {
public:
    WithoutOpenGL() : kept(currentGLContext) { currentGLContext = nullptr; }
    ~WithoutOpenGL() { currentGLContext = kept; }

private:
    SDL_GLContext kept;
};

TEST(WindowlessSimulation, TerrainUnitsPathsVisibilityAndTimersStepWithoutOpenGL) {
    const WithoutOpenGL noContext;
    Context context(5);
    auto window = Window::createWindowless();
    window->setSimulationStepTime(50);
    auto terrain = std::make_shared<Heightmap>(window, glm::ivec2(24, 24));
    window->adopt(terrain);
    std::vector<bool> navigation = terrain->getNavigation();
    for (int y = 0; y < 20; ++y) navigation[terrain->grid().cellIndex(10, y)] = false;  // a wall, open at the top
    terrain->setNavigation(navigation);
    auto units = std::make_shared<UnitManager>(window, terrain);
    window->adopt(units);
    units->setVisibleTypes(0, {1}, 4.0f);
    auto timers = std::make_shared<TimerManager>(window);
    window->adopt(timers);
    auto recorder = std::make_shared<StepRecorder>(*window);
    timers->addTimer(std::make_shared<Timer>(recorder, 0.5f, true, false));

    auto asset = std::make_shared<UnitAsset>(Color(std::uint8_t(200), 40, 30, 255), glm::ivec2(4, 6));
    auto walker = units->adopt(std::make_shared<Unit>(units, asset, glm::vec2(3.5f, 3.5f)));
    auto watcher = units->adopt(std::make_shared<Unit>(units, asset, glm::vec2(20.5f, 3.5f)));
    walker->setType(0);
    watcher->setType(1);
    walker->setSpeed(4.0f);
    units->moveUnitsTo({walker}, glm::vec2(18.5f, 3.5f));

    window->run(400);

    EXPECT_EQ(window->simulationStep, 400);
    EXPECT_EQ(window->simulationTime, 20000);
    // Round the wall and to the goal.
    EXPECT_NEAR(walker->getPosition().x, 18.5f, 0.6f);
    EXPECT_NEAR(walker->getPosition().y, 3.5f, 0.6f);
    const auto seen = walker->getVisibleUnits();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], watcher);
    // Every half second of simulated time, in the first step past it.
    ASSERT_EQ(recorder->times.size(), 39u);
    EXPECT_EQ(recorder->times.front(), 550);
    EXPECT_EQ(recorder->times.back(), 19550);
    // Nothing of OpenGL was made: the asset holds its layers without a texture array, the
    // terrain no buffer, the window no camera.
    EXPECT_TRUE(asset->hasLayers());
    EXPECT_FALSE(asset->textureArray);
    EXPECT_EQ(terrain->getVertexBufferId(), 0u);
    EXPECT_EQ(window->getCamera(), nullptr);
    EXPECT_TRUE(window->isClosed());
}

}  // namespace
