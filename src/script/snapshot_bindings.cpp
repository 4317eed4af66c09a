// Script class Snapshot, and Window_.snapshot, restore, saveGame and loadGame.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/regular_file.h"
#include "core/window.h"
#include "script/file_path.h"
#include "script/snapshot_bytes.h"

namespace {

// Larger than the state of a million units: a bigger file is not a save this engine wrote.
constexpr std::size_t maxSaveFileBytes = std::size_t{1} << 30;

// The path is turned back into its Python object and passed through str(), so that messages show
// it as a script would see it rather than as raw bytes: 'saves/slot1', quotes included. It calls
// into Python and therefore needs the GIL.
std::string quoted(const FilePath& path) { return "'" + py::str(py::cast(path)).cast<std::string>() + "'"; }

// Works in three steps: serialise a fresh snapshot in memory, write it to a neighbouring file,
// rename that over the target. An exception from taking or serialising the snapshot leaves before
// any file is opened and reaches the script as it is.
void saveGame(const Window& window, const FilePath& path, py::object scriptState) {
    // Everything is made before the file is touched: a refusal writes nothing, and a failure
    // while writing leaves a file that was there as it was.
    const std::string bytes = snapshotBytes(*takeSnapshot(window, std::move(scriptState)));
    // The temporary file lies in the target's own directory, 'saves/slot1.part' for 'saves/slot1',
    // because a rename cannot move a file from one file system to another.
    const std::string partial = path.bytes + ".part";
    // An empty reason means success from here on; the check before the rename and the one before
    // the cleanup both rely on it.
    std::string reason = tryWriteRegularFile(partial, bytes);
    // The rename runs only after a complete write, so a failed write keeps its own reason and
    // never replaces the old save. On POSIX systems it swaps the file in one step. errno is read
    // at once, before another library call can change it.
    if (reason.empty() && std::rename(partial.c_str(), path.bytes.c_str()) != 0) reason = std::strerror(errno);
    if (!reason.empty()) {
        // Cleanup is best effort: its result is ignored, and the reason is already stored as text,
        // so a failure here cannot alter the message.
        std::remove(partial.c_str());
        throw std::runtime_error("Cannot save " + quoted(path) + ": " + reason);
    }
}

// Reads the file, decodes it, then restores it into the window, and returns the scriptState. Each
// stage must succeed before the next begins, so the window is not touched until the bytes have
// been decoded.
py::object loadGame(Window& window, const FilePath& path) {
    // Built once so that a failure in any of the three stages names the file in the same words.
    const std::string prefix = "Cannot load " + quoted(path) + ": ";
    FileReadResult read = tryReadRegularFile(path.bytes, maxSaveFileBytes);
    if (read.status != FileReadStatus::ok) throw py::value_error(prefix + read.reason);
    // Stays outside the try block because it receives the prefix for its own messages; inside, a
    // refusal could be given the prefix twice.
    auto snapshot = snapshotFromBytes(read.bytes, prefix);
    try {
        return restoreSnapshot(window, *snapshot);
    } catch (const std::invalid_argument& error) {
        // pybind11 would turn std::invalid_argument into a ValueError by itself, but without the
        // path.
        throw py::value_error(prefix + error.what());
    } catch (py::error_already_set& error) {
        // Other Python errors keep their type and traceback. The match includes subclasses, so a
        // UnicodeDecodeError, for example, goes on to become a plain ValueError.
        if (!error.matches(PyExc_ValueError)) throw;
        // Uses the text of the exception value, since what() would add the type name and the
        // traceback: ValueError("bad size") becomes "Cannot load 'slot1': bad size".
        throw py::value_error(prefix + py::str(error.value()).cast<std::string>());
    }
}

}  // namespace

// Window_ must already be in the module, as its methods are added here to the existing class; if
// it is absent, the attribute lookup raises at import.
void registerSnapshots(py::module_& m) {
    // No init is defined, so calling Snapshot() from a script raises TypeError; instances come
    // from snapshot() or fromBytes(). Registering it before the Window_ methods lets their
    // generated signatures show the Python name.
    py::class_<ScriptSnapshot, std::shared_ptr<ScriptSnapshot>>(
        m, "Snapshot",
        "The whole simulation state of a window at one moment: made by Window_.snapshot() and put\n"
        "back by Window_.restore(). It holds the simulated time and steps, the engine's random\n"
        "generator, the terrain's grid, every unit with all its simulated values (its asset, target,\n"
        "path and pending plan, callables by reference), the unit managers' settings and visibility\n"
        "table, the path planner's queue, every timer, the selection, the camera's pose, a shallow copy\n"
        "of the attributes of every component and unit a script subclassed, and the scriptState given.\n"
        "Input recording and replay, the interface and frame-only values (sprites facing the camera)\n"
        "are not part of it. It cannot be created directly; toBytes() and fromBytes() turn it into\n"
        "bytes and back, to keep or to send to another process of the same build.")
        .def_property_readonly("step", &ScriptSnapshot::step,
                               "The number of simulation steps the window had run when the snapshot was taken.")
        .def_property_readonly("simulationTime", &ScriptSnapshot::simulationTime,
                               "The simulated time, in milliseconds, when the snapshot was taken.")
        .def_property_readonly("stateHash", &ScriptSnapshot::stateHash,
                               "The window's stateHash() when the snapshot was taken: restoring the snapshot brings it back.")
        .def("toBytes", &snapshotToBytes,
             "The snapshot as bytes, in the format of saveGame's files: a Snapshot made from them with\n"
             "fromBytes() restores in this process or in another of the same build whose script has set\n"
             "up the same components and loaded the same unit assets. Callables (timers, delegates,\n"
             "animation callbacks) and the scriptState are pickled: functions defined in the game's\n"
             "modules, methods bound to them and picklable values save; engine elements, timers and unit\n"
             "assets inside the scriptState or the attributes are saved as references to the restored\n"
             "ones.\n\n"
             "Raises ValueError, making nothing, naming what holds a callable that cannot be saved (a\n"
             "lambda, a closure, a built-in function) or a value pickle cannot save.")
        .def_static("fromBytes", [](const py::bytes& data) { return snapshotFromBytes(data.cast<std::string>(), "Cannot read the snapshot: "); },
                    py::arg("data"), py::pos_only(),
                    "A Snapshot from the bytes of toBytes() (or of a saveGame file), checked whole (format,\n"
                    "version, size, checksum); its objects are made when it is restored, with an unpickler\n"
                    "that makes only the game's own classes and functions and runs no other code.\n\n"
                    "Raises ValueError \"Cannot read the snapshot: reason\" for bytes that are not a whole\n"
                    "snapshot of this format.");

    // Wraps the existing Python type in a class_ handle, since constructing a second class_ for
    // Window would be refused as already registered. The cast is unchecked, so the template
    // arguments should stay the same as in Window's own registration. The bound functions are free
    // functions whose first parameter, the window, receives self.
    py::reinterpret_borrow<py::class_<Window, ManagerBase, std::shared_ptr<Window>>>(m.attr("Window_"))
        .def("snapshot", &takeSnapshot, py::arg("scriptState") = py::none(),
             "Take a Snapshot of the whole simulation state, in memory, to restore() later. scriptState\n"
             "is any object of the script's own (its game state), kept by reference and handed back by\n"
             "restore(). Allowed at any time, in a callback of the loop too. Units deleted after it are\n"
             "kept alive by the snapshot, with their script objects, until it is released.")
        .def("restore", &restoreSnapshot, py::arg("snapshot"),
             "Put the window's simulation back as it was when `snapshot` was taken and return the\n"
             "scriptState it was taken with. Afterwards stateHash() is snapshot.stateHash and the steps\n"
             "that follow repeat those that followed the snapshot. Units deleted since come back at their\n"
             "place, with their script objects; units created since are deleted; timers added since are\n"
             "dropped; the attributes of subclassed components and units are put back (a shallow copy);\n"
             "the terrain is redrawn at the next frame. A snapshot made from bytes makes its units, timers\n"
             "and script objects anew (the units of the window are all replaced).\n\n"
             "Raises ValueError, changing nothing, for a snapshot of another window, a window whose\n"
             "components are not those of the snapshot (one added or deleted since, or of another class),\n"
             "a terrain of another size, or bytes whose content cannot be made here (a unit asset this\n"
             "game has not made, a class or function it does not define); RuntimeError when called while\n"
             "the window's loop runs (from a callback of run() or advance()): restore between advance()\n"
             "calls, or from a callback queued with callBetweenFrames().")
        .def("saveGame", &saveGame, py::arg("path"), py::arg("scriptState") = py::none(),
             "Save the whole simulation state and scriptState to the file `path` (str, bytes or\n"
             "os.PathLike), as toBytes() of a snapshot taken now: a versioned, checksummed file that\n"
             "loadGame() puts back. The file is written whole or not at all.\n\n"
             "Raises ValueError, writing nothing, as toBytes() does; RuntimeError \"Cannot save 'PATH':\n"
             "reason\" when the file cannot be written.")
        .def("loadGame", &loadGame, py::arg("path"),
             "Put back the state saved in the file `path` by saveGame() and return its scriptState, as\n"
             "restore() does with a snapshot from bytes.\n\n"
             "Raises ValueError \"Cannot load 'PATH': reason\", changing nothing, for a file that cannot be\n"
             "read, is not a save, is of another format version, is cut short or damaged, or cannot be\n"
             "restored here (restore()'s reasons); RuntimeError while the window's loop runs, outside a\n"
             "callback queued with callBetweenFrames().");
}
