// The script layer under an embedded interpreter: elements a script creates through a manager,
// the anchor that keeps their script object, and script callables behind the engine's delegates.
#include <gtest/gtest.h>

#include <thread>

#include <pybind11/embed.h>

#include "core/delegate.h"
#include "core/test_manager.h"
#include "script/registration.h"
#include "script/script_callable.h"

namespace py = pybind11;

// The macro adds the module to the interpreter's built-in modules during static initialisation. It
// must therefore stand at namespace scope, so that this happens before main starts the
// interpreter.
PYBIND11_EMBEDDED_MODULE(omra_script_test, m) {
    registerVectorTypes(m);
    registerManagedElements(m);
    registerTestManagers(m);
    registerDelegate(m);
}

namespace {

class ScriptLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // The interpreter lives for the whole run, so a new dictionary for each test keeps the
        // names of one test out of the next. It serves as both globals and locals, which lets the
        // script's functions, classes and lambdas find the names defined beside them.
        scope = py::dict();
        scope["oe"] = py::module_::import("omra_script_test");
        py::exec(R"(
import gc
import weakref
finalised = []

class Element(oe.TestManagedElement):
    def __init__(self, manager, tag):
        super().__init__(manager)
        self.tag = tag

manager = oe.TestManager()
)", scope);
    }

    // Evaluates a single expression and returns its value, while exec runs statements and returns
    // nothing.
    py::object run(const char* code) { return py::eval(code, scope); }
    void exec(const char* code) { py::exec(code, scope); }

    py::dict scope;
};

TEST_F(ScriptLayer, ACreatedElementKeepsItsScriptObjectUntilDeleted) {
    // weakref.finalize holds the element only weakly and appends the tag when the script object
    // dies. After del, the script has no name left for it.
    exec(R"(
element = manager.create(Element, "kept")
weakref.finalize(element, finalised.append, "kept")
del element
gc.collect()
)");
    EXPECT_TRUE(run("finalised == []").cast<bool>());
    // The tag exists only as an attribute of the script object, so reading it back shows that the
    // original object was kept and not replaced by a new wrapper.
    EXPECT_EQ(run("manager.getElements()[0].tag").cast<std::string>(), "kept");
    auto manager = run("manager").cast<std::shared_ptr<TestManager>>();
    // This pointer keeps the C++ element alive after deleteElement, so its handle can still be
    // inspected.
    std::shared_ptr<TestManagedElement> element = manager->getElements()[0];
    EXPECT_TRUE(element->adopted);
    EXPECT_TRUE(element->scriptHandle);
    element->deleteElement();
    exec("gc.collect()");
    EXPECT_FALSE(element->scriptHandle);
    EXPECT_TRUE(run("finalised == ['kept']").cast<bool>());
}

TEST_F(ScriptLayer, CreateAtAndTheManagerBaseClassRegisterAsTheManagerDoes) {
    exec(R"(
first = manager.create(Element, "first")
second = oe.Manager.createAt(manager, Element, 0, "second")
)");
    EXPECT_TRUE(run("[e.tag for e in manager.getElements()] == ['second', 'first']").cast<bool>());
    // Tests identity: the manager must return the very object that createAt returned.
    EXPECT_TRUE(run("manager.getElements()[0] is second").cast<bool>());
}

TEST_F(ScriptLayer, RefusedResultsAreNotRegistered) {
    // The four factories return nothing, a number, an element made for another manager, and one
    // that is already registered. The first two fail the cast with a TypeError and the others are
    // refused with a ValueError.
    exec(R"(
other = oe.TestManager()
registered = manager.create(Element, "registered")
errors = []
for factory in (lambda m: None, lambda m: 3, lambda m: Element(other, "stranger"), lambda m: registered):
    try:
        manager.create(factory)
    except (TypeError, ValueError) as error:
        errors.append((type(error).__name__, str(error)))
)");
    EXPECT_TRUE(run("errors[:2] == [('TypeError', \"Unable to cast Python instance of type <class 'NoneType'> to C++ type "
                    "'TestManagedElement'\"), ('TypeError', \"Unable to cast Python instance of type <class 'int'> to C++ type "
                    "'TestManagedElement'\")]")
                    .cast<bool>());
    EXPECT_TRUE(run("errors[2:] == [('ValueError', 'The created element belongs to another manager'), "
                    "('ValueError', 'The created element is already registered')]")
                    .cast<bool>());
    // The element registered beforehand is still there exactly once, so the refusals neither added
    // nor removed anything.
    EXPECT_TRUE(run("[e.tag for e in manager.getElements()] == ['registered']").cast<bool>());
}

TEST_F(ScriptLayer, TheAnchorReleasesItsObjectWithTheGilFromAThreadWithoutIt) {
    exec(R"(
element = manager.create(Element, "threaded")
weakref.finalize(element, finalised.append, "threaded")
del element
)");
    auto manager = run("manager").cast<std::shared_ptr<TestManager>>();
    std::shared_ptr<TestManagedElement> element = manager->getElements()[0];
    {
        // The worker needs the GIL to release the script object. Keeping it here while waiting in
        // join would deadlock.
        py::gil_scoped_release released;
        // The lambda captures by reference and touches no script object itself, as this thread
        // starts without the GIL.
        std::thread([&element] { element->deleteElement(); }).join();
    }
    exec("gc.collect()");
    EXPECT_TRUE(run("finalised == ['threaded']").cast<bool>());
}

TEST_F(ScriptLayer, AnEngineBroadcastHandsEveryCallableTheSameArguments) {
    exec(R"(
seen = []
delegate = oe.Delegate()
delegate.bind(lambda point: seen.append(point))
delegate.bind(lambda point: seen.append(point))
)");
    auto delegate = run("delegate").cast<std::shared_ptr<Delegate>>();
    delegate->broadcast(glm::vec2(1.5f, -2.0f));
    // The identity check shows that the vector was converted once and shared, not once per
    // callable. Both numbers are exact in binary, so they can be compared with ==.
    EXPECT_TRUE(run("len(seen) == 2 and seen[0] is seen[1] and (seen[0].x, seen[0].y) == (1.5, -2.0)").cast<bool>());
}

TEST_F(ScriptLayer, AnEngineBroadcastNamesTheCallableThatRefusedItsArguments) {
    exec(R"(
def needs_nothing():
    pass
delegate = oe.Delegate()
delegate.bind(needs_nothing)
)");
    auto delegate = run("delegate").cast<std::shared_ptr<Delegate>>();
    try {
        delegate->broadcast(glm::vec2(0.0f));
        ADD_FAILURE() << "no error";
    } catch (const py::type_error& error) {
        // Raised in the script as a TypeError.
        const std::string expected = "Invalid broadcast arguments when calling callback " + py::str(run("needs_nothing")).cast<std::string>() + "\n";
        // What follows the newline is not compared, only the part that names the callable.
        EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected);
    }
}

TEST_F(ScriptLayer, UnbindMatchesByScriptEquality) {
    exec(R"(
class Listener:
    def on(self):
        pass
listener = Listener()
delegate = oe.Delegate()
delegate.bind(listener.on)
delegate.bind(listener.on)
)");
    auto delegate = run("delegate").cast<std::shared_ptr<Delegate>>();
    ASSERT_EQ(delegate->callbacks.size(), 2u);
    // Each access to listener.on makes a new bound method that equals the earlier ones without
    // being the same object, so matching by identity would find nothing. One call removes both
    // bindings.
    delegate->unbind(ScriptCallable(run("listener.on")));
    EXPECT_TRUE(delegate->callbacks.empty());
}

}  // namespace
