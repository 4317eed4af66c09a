// A windowless simulation written as bytes and read back (Window::writeState, readState): the
// steps after a restore from bytes repeat those after the snapshot, and bytes cut at any length
// or changed at any place are refused with an error or read into a state that steps safely.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/state_bytes.h"
#include "core/callback.h"
#include "core/context.h"
#include "core/timer.h"
#include "core/window.h"
#include "terrain/heightmap.h"
#include "units/unit.h"
#include "units/unit_links.h"
#include "units/unit_manager.h"
#include "units/unit_selector.h"
#include "units/unit_snapshot.h"

namespace {

class Counter : public Callback {
public:
    void call() override { ++calls; }
    int calls = 0;
};

// Links with the callables of C++ itself: a slot stands for the very object saved.
class CppLinks : public UnitLinks {
public:
    std::uint32_t saveCallback(const std::shared_ptr<Callback>& callback, const std::string&) override { return slotOf(callback); }
    std::uint32_t saveDelegateEntry(const Delegate::Entry& entry, const std::string&) override { return slotOf(entry); }
    void saveScriptObject(std::uint32_t, const ScriptHandle&) override {}
    std::shared_ptr<Callback> loadCallback(std::uint32_t slot) override {
        return std::static_pointer_cast<Callback>(objectOf(slot));
    }
    Delegate::Entry loadDelegateEntry(std::uint32_t slot) override { return std::static_pointer_cast<DelegateCallback>(objectOf(slot)); }

    // Shared between the links that write and those that read, as the script layer's pickle is.
    std::shared_ptr<std::vector<std::shared_ptr<void>>> callables = std::make_shared<std::vector<std::shared_ptr<void>>>();

private:
    std::uint32_t slotOf(const std::shared_ptr<void>& callable) {
        if (!callable) return 0;
        callables->push_back(callable);
        return static_cast<std::uint32_t>(callables->size());
    }
    std::shared_ptr<void> objectOf(std::uint32_t slot) const {
        if (slot == 0) return nullptr;
        if (slot > callables->size()) StateReader::fail("no such callable");
        return (*callables)[slot - 1];
    }
};

struct Scene {
    Context context{11};
    std::shared_ptr<Window> window = Window::createWindowless();
    std::shared_ptr<Heightmap> terrain;
    std::shared_ptr<UnitManager> units;
    std::shared_ptr<TimerManager> timers;
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();

    Scene() {
        terrain = std::make_shared<Heightmap>(window, glm::ivec2(24, 24));
        window->adopt(terrain);
        std::vector<bool> navigation = terrain->getNavigation();
        for (int y = 0; y < 20; ++y) navigation[terrain->grid().cellIndex(10, y)] = false;
        terrain->setNavigation(navigation);
        units = std::make_shared<UnitManager>(window, terrain);
        window->adopt(units);
        units->setVisibleTypes(0, {1}, 4.0f);
        units->setPathStepBudget(3);
        timers = std::make_shared<TimerManager>(window);
        window->adopt(timers);
        timers->addTimer(std::make_shared<Timer>(counter, 0.25f, true, false));
        auto asset = std::make_shared<UnitAsset>(Color(std::uint8_t(200), 40, 30, 255), glm::ivec2(4, 6));
        std::vector<std::shared_ptr<Unit>> walkers;
        for (int i = 0; i < 6; ++i) {
            auto unit = units->adopt(std::make_shared<Unit>(units, asset, glm::vec2(2.5f + i, 3.5f + i)));
            unit->setType(i % 2);
            unit->setSpeed(3.0f);
            walkers.push_back(unit);
        }
        walkers[1]->setTarget(walkers[0]);
        units->moveUnitsTo({walkers[2], walkers[3]}, glm::vec2(18.5f, 3.5f));
        walkers[4]->moveTo(glm::vec2(20.5f, 10.5f));
        window->advance(3);
    }
};

// The table of assets, then the engine's state, as a save puts them.
std::string bytesOf(const WindowState& state, CppLinks& links) {
    StateWriter engine;
    Window::writeState(state, engine, links);
    links.finishWriting(engine);
    StateWriter out;
    links.writeAssets(out);
    out.raw(engine.bytes.data(), engine.bytes.size());
    return out.bytes;
}

std::shared_ptr<WindowState> readBack(const Window& window, StateReader& in, CppLinks& links) {
    links.readAssets(in);
    return window.readState(in, links);
}

TEST(StateBytes, ARestoreFromBytesRepeatsTheStepsAfterTheSnapshot) {
    Scene scene;
    const auto saved = scene.window->saveState();
    CppLinks writing;
    const std::string bytes = bytesOf(*saved, writing);
    scene.window->advance(200);
    const std::uint64_t later = scene.window->stateHash();
    const int calls = scene.counter->calls;

    CppLinks reading;
    reading.callables = writing.callables;
    StateReader in(bytes);
    const auto read = readBack(*scene.window, in, reading);
    scene.window->restoreState(*read);
    EXPECT_EQ(scene.window->stateHash(), saved->stateHash);
    EXPECT_EQ(scene.units->liveCount(), 6u);
    scene.counter->calls = 0;
    scene.window->advance(200);
    EXPECT_EQ(scene.window->stateHash(), later);
    EXPECT_EQ(scene.counter->calls, calls);
}

// The ids a manager's record lists are checked against its counter and against each other: a
// state read back never holds two units of one id, nor one that the next creation would get.
TEST(StateBytes, IdsAManagerCannotHaveGivenAreRefused) {
    struct Case {
        const char* name;
        void (*damage)(UnitsState&);
        const char* message;
    };
    const Case cases[] = {
        {"negative", [](UnitsState& s) { s.units[2].id = -2; }, "a unit's id is negative"},
        {"not given yet", [](UnitsState& s) { s.units[2].id = s.nextUnitId; }, "a manager lists a unit whose id it has not given"},
        {"counter behind", [](UnitsState& s) { s.nextUnitId = 3; }, "a manager lists a unit whose id it has not given"},
        {"never adopted", [](UnitsState& s) { s.units[0].id = -1; }, "a manager lists a unit whose id it has not given"},
        {"twice", [](UnitsState& s) { s.units[4].id = s.units[1].id; }, "a manager lists two units of one id"},
    };
    for (const Case& c : cases) {
        Scene scene;
        const auto saved = scene.window->saveState();
        auto& units = static_cast<UnitsState&>(*saved->states[1]);
        ASSERT_EQ(units.units.size(), 6u);
        ASSERT_EQ(units.nextUnitId, 6);
        c.damage(units);
        CppLinks writing;
        const std::string bytes = bytesOf(*saved, writing);
        CppLinks reading;
        reading.callables = writing.callables;
        StateReader in(bytes);
        try {
            readBack(*scene.window, in, reading);
            ADD_FAILURE() << c.name << ": read";
        } catch (const StateFormatError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.name;
        }
    }
}

// Reads `bytes` into a state of the scene's window; when it is read, puts it back and steps it.
// Either way the process must survive (the sanitizer build checks every access).
void readAndStep(Scene& scene, const std::string& bytes, const std::shared_ptr<std::vector<std::shared_ptr<void>>>& callables) {
    CppLinks reading;
    reading.callables = callables;
    StateReader in(bytes);
    std::shared_ptr<WindowState> read;
    try {
        read = readBack(*scene.window, in, reading);
    } catch (const std::invalid_argument&) {
        return;
    }
    scene.window->restoreState(*read);
    scene.window->advance(2);
}

TEST(StateBytes, BytesCutAtAnyLengthAreRefused) {
    Scene scene;
    CppLinks writing;
    const std::string bytes = bytesOf(*scene.window->saveState(), writing);
    const std::uint64_t before = scene.window->stateHash();
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        CppLinks reading;
        reading.callables = writing.callables;
        StateReader in(bytes.data(), length);
        EXPECT_THROW(readBack(*scene.window, in, reading), std::invalid_argument) << "cut at " << length;
    }
    EXPECT_EQ(scene.window->stateHash(), before);
}

TEST(StateBytes, BytesChangedAnywhereAreRefusedOrStepSafely) {
    Scene scene;
    CppLinks writing;
    const std::string bytes = bytesOf(*scene.window->saveState(), writing);
    // Every byte turned into each of a few values that make counts huge, flags invalid and
    // floats not finite.
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (unsigned char value : {0x00, 0x01, 0x7F, 0xFF}) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(value);
            readAndStep(scene, changed, writing.callables);
        }
    }
}

}  // namespace
