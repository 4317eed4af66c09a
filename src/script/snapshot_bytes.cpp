// Snapshots in memory and as bytes. The engine writes its state with links (ScriptLinks) that
// gather what only the script layer can save: callables, the classes of script objects, engine
// objects named by the script's own records. Those are pickled beside the engine's bytes, and
// read back by a restricted unpickler (state_pickle.py), once the engine's objects are made.
#include "script/snapshot_bytes.h"

#include <unordered_map>

#include <pybind11/eval.h>

#include "base/state_bytes.h"
#include "core/timer.h"
#include "script/element_creation.h"
#include "script/script_callable.h"
#include "script/state_pickle_source.h"
#include "units/unit_links.h"
#include "units/unit_manager.h"

namespace {

// omraengine._statepickle, run once from the source built into the module; never released, as
// the module objects of the interpreter are not.
py::module_& statePickle() {
    static py::module_* helper = [] {
        py::module_ types = py::module_::import("types");
        auto* module = new py::module_(types.attr("ModuleType")("omraengine._statepickle").cast<py::module_>());
        py::exec(statePickleSource, module->attr("__dict__"));
        py::module_::import("sys").attr("modules")["omraengine._statepickle"] = *module;
        return module;
    }();
    return *helper;
}

py::object scriptObjectOf(const ScriptHandle& handle) {
    return py::reinterpret_borrow<py::object>(static_cast<PyObject*>(handle.get()));
}

std::string qualifiedName(const py::handle& type) {
    const py::object module = type.attr("__module__"), name = type.attr("__qualname__");
    return py::str(module).cast<std::string>() + "." + py::str(name).cast<std::string>();
}

class ScriptLinks : public UnitLinks {
public:
    // --- Saving ---
    std::uint32_t saveCallback(const std::shared_ptr<Callback>& callback, const std::string& holder) override {
        return saveCallable(dynamic_cast<const ScriptCallable*>(callback.get()), callback != nullptr, holder);
    }
    std::uint32_t saveDelegateEntry(const Delegate::Entry& entry, const std::string& holder) override {
        return saveCallable(dynamic_cast<const ScriptCallable*>(entry.get()), entry != nullptr, holder);
    }
    void saveScriptObject(std::uint32_t object, const ScriptHandle& script) override { scriptObjects[object] = scriptObjectOf(script); }

    std::vector<py::object> callables;
    std::unordered_map<std::uint32_t, py::object> scriptObjects;

    // --- Reading ---
    std::shared_ptr<Callback> loadCallback(std::uint32_t slot) override { return callableOfSlot(slot); }
    Delegate::Entry loadDelegateEntry(std::uint32_t slot) override { return callableOfSlot(slot); }
    ScriptHandle loadScriptObject(std::uint32_t object) override {
        auto found = madeScriptObjects.find(object);
        return found == madeScriptObjects.end() ? ScriptHandle() : scriptHandleOf(found->second);
    }
    std::shared_ptr<Unit> makeUnit(std::uint32_t object, bool scripted, const std::shared_ptr<UnitManager>& manager,
                                   const std::shared_ptr<UnitAsset>& asset, glm::vec2 position) override {
        if (!scripted) return UnitLinks::makeUnit(object, scripted, manager, asset, position);
        auto found = unitClasses.find(object);
        if (found == unitClasses.end()) StateReader::fail("a unit's script class is not among the saved classes");
        // As pickle makes an object: without the class's own __init__, whose attributes come
        // back with the rest of the script's side; the engine's part made by Unit's.
        py::object instance = found->second.attr("__new__")(found->second);
        py::module_::import("omraengine").attr("Unit").attr("__init__")(instance, manager, asset, position);
        madeScriptObjects[object] = instance;
        return instance.cast<std::shared_ptr<Unit>>();
    }

    std::unordered_map<std::uint32_t, py::object> unitClasses;
    std::unordered_map<std::uint32_t, py::object> madeScriptObjects;
    std::unordered_map<std::uint32_t, std::shared_ptr<ScriptCallable>> callablesBySlot;

    // The script object of the engine object numbered `number`, as it was made on reading.
    py::object madeObject(std::uint32_t number) const {
        if (auto script = madeScriptObjects.find(number); script != madeScriptObjects.end()) return script->second;
        const std::type_info* type = madeType(number);
        if (type && *type == typeid(Unit)) return py::cast(findObject<Unit>(number));
        if (type && *type == typeid(Timer)) return py::cast(findObject<Timer>(number));
        StateReader::fail("the script's side names an engine object " + std::to_string(number) + " that the state does not hold");
    }

private:
    std::uint32_t saveCallable(const ScriptCallable* callable, bool present, const std::string& holder) {
        if (!present) return 0;
        if (!callable) throw std::invalid_argument(holder + " holds a callable the engine made, which cannot be saved");
        auto [found, added] = callableSlots.try_emplace(callable, static_cast<std::uint32_t>(callables.size() + 1));
        if (!added) return found->second;
        if (!statePickle().attr("restorable_callable")(callable->object).cast<bool>()) {
            callableSlots.erase(found);
            throw py::value_error(holder + " holds " + py::repr(callable->object).cast<std::string>() +
                                  ", which cannot be saved: a saved state brings back the functions defined in the game's "
                                  "modules and the methods bound to them, not lambdas, closures or built-in functions");
        }
        callables.push_back(callable->object);
        return found->second;
    }
    std::shared_ptr<ScriptCallable> callableOfSlot(std::uint32_t slot) {
        if (slot == 0) return nullptr;
        auto& made = callablesBySlot[slot];
        // Filled in once the script's side is read, before anything can call it.
        if (!made) made = std::make_shared<ScriptCallable>(py::none());
        return made;
    }

    std::unordered_map<const ScriptCallable*, std::uint32_t> callableSlots;
};

// What a script's records may name of the engine, by persistent id: ("e", number) an engine
// object of the state (a unit, a timer), ("c", index) a component, ("m", index, place) an element
// of a component that manages elements (an input listener, an interface element: set-up that a
// process making the same set-up has too), ("w",) the window, ("a", slot) a unit asset.
struct ScriptReferences {
    py::dict byId;
    // Kept alive while pickling: ids are those of living objects.
    py::list kept;

    void add(const py::object& object, py::tuple pid) {
        kept.append(object);
        byId[py::int_(reinterpret_cast<std::uintptr_t>(object.ptr()))] = std::move(pid);
    }
};

// The elements of a component that manages some, units aside (they are numbered with the state).
std::vector<std::shared_ptr<ManagedElement>> managedElements(const std::shared_ptr<Component>& component) {
    auto* manager = dynamic_cast<ManagerBase*>(component.get());
    if (!manager || dynamic_cast<UnitManager*>(component.get())) return {};
    return manager->getElements(nullptr);
}

ScriptReferences referencesOf(const WindowState& state, ScriptLinks& links) {
    ScriptReferences references;
    if (auto window = std::const_pointer_cast<ManagerBase>(state.window.lock())) references.add(py::cast(window), py::make_tuple("w"));
    for (std::size_t i = 0; i < state.components.size(); ++i) {
        references.add(py::cast(state.components[i]), py::make_tuple("c", i));
        const auto elements = managedElements(state.components[i]);
        for (std::size_t e = 0; e < elements.size(); ++e) references.add(py::cast(elements[e]), py::make_tuple("m", i, e));
    }
    for (std::size_t i = 0; i < links.objects.size(); ++i) {
        const auto number = static_cast<std::uint32_t>(i + 1);
        py::object object;
        if (auto script = links.scriptObjects.find(number); script != links.scriptObjects.end()) object = script->second;
        else if (*links.objectTypes[i] == typeid(Unit)) object = py::cast(std::static_pointer_cast<Unit>(links.objects[i]));
        else if (*links.objectTypes[i] == typeid(Timer)) object = py::cast(std::static_pointer_cast<Timer>(links.objects[i]));
        else continue;
        references.add(object, py::make_tuple("e", number));
    }
    return references;
}

// Pickles `value`. Unit assets, and units the engine's state does not name (deleted ones a
// record still holds), are numbered as the pickler meets them: the asset table and the units no
// manager lists are written after it.
std::string pickleBytes(const py::object& value, const py::list& parts, const ScriptReferences& references, ScriptLinks& links) {
    py::module_ engine = py::module_::import("omraengine");
    py::cpp_function numbered([&links](const py::object& object) -> py::tuple {
        if (py::isinstance<UnitAsset>(object)) return py::make_tuple("a", links.saveAsset(object.cast<std::shared_ptr<UnitAsset>>()));
        return py::make_tuple("e", links.saveUnit(object.cast<std::shared_ptr<Unit>>()));
    });
    return statePickle().attr("dumps")(value, parts, references.byId, py::make_tuple(engine.attr("UnitAsset"), engine.attr("Unit")), numbered)
        .cast<std::string>();
}

}  // namespace

std::shared_ptr<ScriptSnapshot> takeSnapshot(const Window& window, py::object scriptState) {
    auto snapshot = std::make_shared<ScriptSnapshot>();
    snapshot->state = window.saveState();
    snapshot->scriptState = std::move(scriptState);
    auto keepAttributes = [&snapshot](const ManagedElement& element) {
        if (!element.scriptHandle) return;
        py::object object = scriptObjectOf(element.scriptHandle);
        py::object attributes = py::getattr(object, "__dict__", py::none());
        if (!py::isinstance<py::dict>(attributes)) return;
        // A new dict: copying a py::dict copies the reference only.
        PyObject* copy = PyDict_Copy(attributes.ptr());
        if (!copy) throw py::error_already_set();
        snapshot->attributes.emplace_back(object, py::reinterpret_steal<py::dict>(copy));
    };
    for (const auto& component : snapshot->state->components) {
        keepAttributes(*component);
        if (const auto* units = dynamic_cast<const UnitManager*>(component.get()))
            units->forEachInOrder([&keepAttributes](const Unit& unit) { keepAttributes(unit); });
    }
    return snapshot;
}

namespace {

void restoreInMemory(Window& window, const ScriptSnapshot& snapshot) {
    window.restoreState(*snapshot.state);
    for (const auto& [object, attributes] : snapshot.attributes) {
        py::dict current = object.attr("__dict__");
        current.clear();
        for (const auto& [name, value] : attributes) current[name] = value;
    }
}

// The classes of the components as the script made them, by the names a reader knows.
py::list componentClassNames(const std::vector<std::shared_ptr<Component>>& components) {
    py::list names;
    for (const auto& component : components) names.append(qualifiedName(py::type::of(py::cast(component))));
    return names;
}

// What the unpickler gave, checked for the shape the engine wrote before anything reads it as
// such: the data is a stranger's.
py::list listOf(const py::handle& value, std::size_t size, const char* what) {
    if (!py::isinstance<py::list>(value) || (size && py::len(value) != size))
        StateReader::fail(std::string(what) + " is not the list a saved state holds");
    return py::reinterpret_borrow<py::list>(value);
}

py::tuple pairOf(const py::handle& value, const char* what) {
    if (!py::isinstance<py::tuple>(value) || py::len(value) != 2) StateReader::fail(std::string(what) + " is not a pair");
    return py::reinterpret_borrow<py::tuple>(value);
}

std::uint32_t numberOf(const py::handle& value, const char* what) {
    if (!py::isinstance<py::int_>(value)) StateReader::fail(std::string(what) + " is not a number");
    const auto number = PyLong_AsUnsignedLongLong(value.ptr());
    if (PyErr_Occurred() || number > 0xFFFFFFFFull) {
        PyErr_Clear();
        StateReader::fail(std::string(what) + " is out of range");
    }
    return static_cast<std::uint32_t>(number);
}

// Reads the file into a snapshot in memory of `window`: every object made anew, nothing of the
// window changed.
ScriptSnapshot readIntoMemory(Window& window, const StateFile& file) {
    ScriptLinks links;
    // The classes first: the units of the engine's state are made of them.
    py::cpp_function noEngineObjects([](const py::object&) -> py::object { StateReader::fail("the classes name an engine object"); });
    const py::list classes = listOf(statePickle().attr("loads")(py::bytes(file.classes), noEngineObjects), 2, "its saved classes");
    py::object unitClass = py::module_::import("omraengine").attr("Unit");
    for (const auto& entry : listOf(classes[0], 0, "its components' classes"))
        if (!py::isinstance<py::str>(entry)) StateReader::fail("a component's class is not a name");
    for (const auto& entry : listOf(classes[1], 0, "its units' classes")) {
        const py::tuple pair = pairOf(entry, "a unit's class");
        if (!py::isinstance<py::type>(pair[1]) || !PyObject_IsSubclass(pair[1].ptr(), unitClass.ptr()))
            StateReader::fail("a saved unit class is not a class of units");
        links.unitClasses[numberOf(pair[0], "a unit's number")] = py::reinterpret_borrow<py::object>(pair[1]);
    }

    StateReader assets(file.assets);
    links.readAssets(assets);
    assets.expectEnd();
    StateReader engine(file.engine);
    ScriptSnapshot snapshot;
    snapshot.state = window.readState(engine, links);

    const py::list saved = classes[0];
    const py::list live = componentClassNames(snapshot.state->components);
    for (std::size_t i = 0; i < live.size() && i < saved.size(); ++i) {
        if (!live[i].equal(saved[i]))
            throw std::invalid_argument("Component " + std::to_string(i) + " of the window is a " + live[i].cast<std::string>() +
                                        ", the snapshot's a " + saved[i].cast<std::string>());
    }

    const auto& components = snapshot.state->components;
    py::cpp_function resolve([&links, &components, &window](const py::object& pid) -> py::object {
        if (!PyTuple_Check(pid.ptr()) || PyTuple_GET_SIZE(pid.ptr()) < 1 || !PyUnicode_Check(PyTuple_GET_ITEM(pid.ptr(), 0)))
            StateReader::fail("the script's side names an engine object in no form the engine writes");
        const auto size = static_cast<std::size_t>(PyTuple_GET_SIZE(pid.ptr()));
        auto item = [&pid](std::size_t k) { return py::handle(PyTuple_GET_ITEM(pid.ptr(), static_cast<Py_ssize_t>(k))); };
        const std::string kind = item(0).cast<std::string>();
        if (kind == "w" && size == 1) return py::cast(window.shared_from_this());
        if (kind == "c" && size == 2) {
            const auto index = numberOf(item(1), "a component's place");
            if (index < components.size()) return py::cast(components[index]);
        }
        if (kind == "m" && size == 3) {
            const auto index = numberOf(item(1), "a component's place"), place = numberOf(item(2), "an element's place");
            if (index < components.size()) {
                const auto elements = managedElements(components[index]);
                if (place < elements.size()) return py::cast(elements[place]);
            }
        }
        if (kind == "e" && size == 2) return links.madeObject(numberOf(item(1), "an object's number"));
        if (kind == "a" && size == 2) {
            if (auto asset = links.loadAsset(numberOf(item(1), "an asset's number"))) return py::cast(asset);
        }
        StateReader::fail("the script's side names an engine object the state does not hold");
    });
    const py::list script = listOf(statePickle().attr("loads")(py::bytes(file.script), resolve), 3, "its script side");
    const py::list callables = listOf(script[0], 0, "its callables");
    // Only what saving let through comes back as something the engine calls.
    py::object restorable = statePickle().attr("restorable_callable");
    for (const auto& callable : callables)
        if (!restorable(callable).cast<bool>()) StateReader::fail("a saved callable is not a function the game defines");
    for (const auto& [slot, callable] : links.callablesBySlot) {
        if (slot > callables.size()) StateReader::fail("a callable of the state is not among the saved callables");
        callable->object = callables[slot - 1];
    }
    py::module_ module = py::module_::import("omraengine");
    const py::tuple elementClasses = py::make_tuple(module.attr("Unit"), module.attr("Component"));
    for (const auto& entry : listOf(script[1], 0, "its attributes")) {
        const py::tuple pair = pairOf(entry, "an object's attributes");
        if (!py::isinstance<py::dict>(pair[1]) || !PyObject_IsInstance(pair[0].ptr(), elementClasses.ptr()) ||
            !py::isinstance<py::dict>(py::getattr(pair[0], "__dict__", py::none())))
            StateReader::fail("saved attributes are not those of an engine object");
        snapshot.attributes.emplace_back(pair[0], py::reinterpret_borrow<py::dict>(pair[1]));
    }
    snapshot.scriptState = script[2];
    return snapshot;
}

}  // namespace

py::object restoreSnapshot(Window& window, const ScriptSnapshot& snapshot) {
    if (snapshot.state) {
        restoreInMemory(window, snapshot);
        return snapshot.scriptState;
    }
    window.requireRestorable();
    const ScriptSnapshot read = readIntoMemory(window, *snapshot.file);
    restoreInMemory(window, read);
    return read.scriptState;
}

std::string snapshotBytes(const ScriptSnapshot& snapshot) {
    if (snapshot.file) return snapshot.file->toBytes();
    const WindowState& state = *snapshot.state;
    ScriptLinks links;
    StateWriter engine;
    Window::writeState(state, engine, links);

    py::list unitClasses;
    for (const auto& [number, object] : links.scriptObjects) unitClasses.append(py::make_tuple(number, py::type::of(object)));
    py::list classes;
    classes.append(componentClassNames(state.components));
    classes.append(unitClasses);
    const ScriptReferences noReferences;
    py::list classParts;
    classParts.append(py::make_tuple("the classes of the units", unitClasses));

    const ScriptReferences references = referencesOf(state, links);
    py::list attributes, parts;
    for (const auto& [object, dict] : snapshot.attributes) {
        attributes.append(py::make_tuple(object, dict));
        parts.append(py::make_tuple("the attributes of " + py::repr(object).cast<std::string>(), dict));
    }
    parts.append(py::make_tuple("scriptState", snapshot.scriptState));

    StateFile file;
    file.step = state.simulationStep;
    file.simulationTime = state.simulationTime;
    file.stateHash = state.stateHash;
    file.classes = pickleBytes(classes, classParts, noReferences, links);
    py::list script;
    py::list callables;
    for (const auto& callable : links.callables) callables.append(callable);
    script.append(callables);
    script.append(attributes);
    script.append(snapshot.scriptState);
    file.script = pickleBytes(script, parts, references, links);
    links.finishWriting(engine);
    file.engine = std::move(engine.bytes);
    StateWriter assets;
    links.writeAssets(assets);
    file.assets = std::move(assets.bytes);
    return file.toBytes();
}

py::bytes snapshotToBytes(const ScriptSnapshot& snapshot) { return py::bytes(snapshotBytes(snapshot)); }

std::shared_ptr<ScriptSnapshot> snapshotFromBytes(const std::string& bytes, const std::string& errorPrefix) {
    auto snapshot = std::make_shared<ScriptSnapshot>();
    try {
        snapshot->file = StateFile::fromBytes(bytes);
    } catch (const StateFormatError& error) {
        throw py::value_error(errorPrefix + error.what());
    }
    return snapshot;
}
