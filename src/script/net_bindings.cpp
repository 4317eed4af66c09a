// The script class of multiplayer: NetSession, whose delegates the script binds and whose
// snapshots go through the same bytes (and the same restricted unpickler) as save files.
#include <pybind11/stl.h>

#include "core/window.h"
#include "net/net_relay.h"
#include "net/net_session.h"
#include "script/registration.h"
#include "script/script_callable.h"
#include "script/snapshot_bytes.h"

namespace {

// The session's events as broadcasts of its delegates, with script values.
class ScriptNetEvents : public NetEvents {
public:
    // Keeps a plain reference because the session owns this object through its `events` pointer; a
    // shared_ptr back would form a cycle and neither would ever be freed. The reference must not
    // be used after the session is gone. The methods below build Python objects without acquiring
    // the GIL, unlike those of ScriptKeyframes, so they have to be called on a thread that holds
    // it.
    explicit ScriptNetEvents(NetSession& session) : session(session) {}

    // The payload is wrapped in py::bytes because a std::string would otherwise be converted to
    // str, which fails on data that is not valid UTF-8, such as the single byte 0xFF. Zero bytes
    // inside it survive too, since the length comes from the string.
    void command(int player, std::int64_t step, const std::string& payload) override {
        broadcast(session.onCommand, py::make_tuple(player, step, py::bytes(payload)));
    }
    // make_tuple with one value gives a tuple of one element, so a bound callable gets the player
    // as its single argument: player 2 arrives as (2,). playerLeft works the same way.
    void playerJoined(int player) override { broadcast(session.onPlayerJoined, py::make_tuple(player)); }
    void playerLeft(int player) override { broadcast(session.onPlayerLeft, py::make_tuple(player)); }
    // The vector becomes a Python list of ints, a conversion that comes from pybind11/stl.h. For
    // step 30 and the hashes 5 and 7, the delegate is broadcast with (30, [5, 7]). Python ints
    // have no upper limit, so the full 64-bit unsigned range fits without turning negative.
    void desync(std::int64_t step, const std::vector<std::uint64_t>& hashes) override {
        broadcast(session.onDesync, py::make_tuple(step, py::cast(hashes)));
    }
    // Passes None as the script state, so a session's snapshot holds no state of the script's own,
    // in contrast to a keyframe with a keyframeState callable. Errors are not converted here and
    // reach the caller in the type they were thrown with.
    std::string snapshot(Window& window) override { return snapshotBytes(*takeSnapshot(window, py::none())); }
    // The counterpart of snapshot(). The script state that restoreSnapshot returns is dropped,
    // since snapshot() put only None there. A script that keeps state outside the engine therefore
    // gets no callback from this method to put it back.
    void restore(Window& window, const std::string& bytes) override {
        restoreSnapshot(window, *snapshotFromBytes(bytes, "The host's snapshot is not one: "));
    }

private:
    // The shared path of the four notifications above. py::args is a tuple type, so the existing
    // tuple is only viewed as one and its elements are not copied. reinterpret_borrow takes an
    // extra reference, which is needed because the tuple handle still owns and later releases its
    // own; reinterpret_steal would release it twice.
    static void broadcast(Delegate& delegate, const py::tuple& arguments) {
        broadcastScriptArguments(delegate, py::reinterpret_borrow<py::args>(arguments));
    }
    NetSession& session;
};

// The factory behind NetSession's Python constructor. It returns the shared_ptr holder that the
// class is registered with, so Python and C++ share ownership of one session.
std::shared_ptr<NetSession> makeSession(std::shared_ptr<Window> window) {
    auto session = std::make_shared<NetSession>(std::move(window));
    // This has to be a second step, because ScriptNetEvents needs a reference to a session that
    // already exists. It is done before the session is returned, so no script can host or join
    // with a session whose delegates would stay silent.
    session->events = std::make_shared<ScriptNetEvents>(*session);
    return session;
}

// Builds a new dict on every read of `stats`, so a script that changes the dict changes nothing in
// the session, and one that keeps it keeps old numbers.
py::dict statsOf(const NetSession& session) {
    // Copied once, so that all entries of the dict come from the same call of getStats().
    const NetSession::Stats stats = session.getStats();
    py::list roundTrip;
    // A negative time marks a player without a measured link and becomes None, while 0 stays a
    // number: -1, 0 and 35 give [None, 0, 35]. The entry is kept and not skipped, so the positions
    // in the list still match the players. Both branches are written as py::object because the
    // conditional operator needs one common type.
    for (int ms : stats.roundTrip) roundTrip.append(ms < 0 ? py::object(py::none()) : py::object(py::int_(ms)));
    py::dict result;
    result["roundTrip"] = roundTrip;
    result["stepsWaited"] = stats.stepsWaited;
    result["bytesSentPerSecond"] = stats.bytesSentPerSecond;
    result["bytesReceivedPerSecond"] = stats.bytesReceivedPerSecond;
    return result;
}

// The factory behind NetRelay's Python constructor; it only gathers the arguments into Settings
// and checks no range itself. pybind11 passes the arguments by position, so this parameter order
// must match the py::arg order in registerRelay. The unique_ptr matches the default holder of
// py::class_.
std::unique_ptr<NetRelay> makeRelay(int port, int players, const std::string& address, std::optional<std::string> gameId,
                                    std::optional<std::uint64_t> seed, int inputDelay, int hashInterval, double timeout) {
    NetRelay::Settings settings;
    settings.port = port;
    settings.players = players;
    settings.address = address;
    // Stays an optional all the way, so that "not given" remains distinct from a given value. The
    // same holds for the seed below: a seed of 0 is a real seed, and only None leaves it open.
    settings.gameId = std::move(gameId);
    settings.seed = seed;
    settings.inputDelay = inputDelay;
    settings.hashInterval = hashInterval;
    settings.timeoutSeconds = timeout;
    return std::make_unique<NetRelay>(settings);
}

// Registers the relay class with makeRelay as its constructor. Everything after kw_only() must be
// named by the caller: NetRelay(7000, 4, seed=5) gives port 7000, 4 players, the default address,
// no gameId, seed 5, an input delay of 4, a hash interval of 30 and a timeout of 10 seconds. The
// remaining entries bind NetRelay's own methods directly.
void registerRelay(py::module_& m) {
    py::class_<NetRelay>(
        m, "NetRelay",
        "A lockstep match without a simulation: players join it with NetSession.join() as they would a\n"
        "host, for players that cannot reach each other and as a dedicated server. It seats them as players\n"
        "0 to players - 1, starts the match when every seat is taken, forwards every turn, compares the\n"
        "state hashes and tells every player when one leaves or a hash differs. Having no simulation it\n"
        "has no snapshot: it refuses joiners once the match started, and a desync is reported, not\n"
        "resynced. Call service() in a loop until finished; `python -m omraengine.relay` does.")
        .def(py::init(&makeRelay), py::arg("port"), py::arg("players"), py::arg("address") = "0.0.0.0", py::kw_only(),
             py::arg("gameId") = py::none(), py::arg("seed") = py::none(), py::arg("inputDelay") = 4,
             py::arg("hashInterval") = 30, py::arg("timeout") = 10.0,
             "Listen on UDP `port` of `address` (0: a free port, see .port) for a match of `players` (2 to 16).\n"
             "gameId and seed, when given, are required of every joiner; otherwise the first joiner's are. The\n"
             "input delay, hash interval and timeout (seconds) are the match's, as a host's are.\n\n"
             "Raises ValueError for a value out of range, RuntimeError when the port cannot be bound.")
        .def("service", &NetRelay::service, py::arg("waitMs") = 0,
             "Handle what came in, waiting up to waitMs milliseconds for the first message.")
        .def("close", &NetRelay::close, "Close every link; the players see the relay gone.")
        .def_property_readonly("port", &NetRelay::getPort, "The UDP port listened on.")
        .def_property_readonly("players", &NetRelay::getPlayers, "The seats of the match.")
        .def_property_readonly("started", &NetRelay::isStarted, "Whether every seat was taken and the match started.")
        .def_property_readonly("finished", &NetRelay::isFinished,
                               "Whether the match started and every player has left it, or the relay was closed.")
        .def_property_readonly("connectedPlayers", &NetRelay::getConnectedPlayers, "The players seated now, in order.")
        .def_property_readonly("step", &NetRelay::getStep,
                               "The last step whose turns every player still in the match has sent (0 before the start).")
        .def_property_readonly("hashesCompared", &NetRelay::getHashesCompared,
                               "How many hash exchanges were complete and compared.")
        .def_property_readonly("desyncSteps", &NetRelay::getDesyncSteps, "The steps after which the hashes differed.")
        .def_property_readonly("lastDesyncReport", &NetRelay::getLastDesyncReport,
                               "What the last desync found: the step, and which players differed in which components.")
        .def_property_readonly("left", &NetRelay::getLeft,
                               "(player, step) for each player that left: the first step without a turn of it.");
}

}  // namespace

// Called once by the module entry, after registerComponent and registerDelegate: NetSession
// derives from Component, and its event properties return Delegate objects, so both types have to
// be known to pybind11 by then.
void registerNet(py::module_& m) {
    registerRelay(m);
    // Scripts get the limit from the protocol's own constant, but the help text of send() repeats
    // the number 4096 by hand and has to be edited along with it.
    m.attr("NET_MAX_PAYLOAD") = net_protocol::maxPayload;
    // Construction goes through makeSession, which connects the session to its delegates. The
    // onCommand, onDesync, onPlayerJoined and onPlayerLeft properties return references to the
    // very fields ScriptNetEvents broadcasts, so a callable bound from Python is reached from
    // there. reference_internal keeps the session alive while a script holds one of them. send and
    // _sendRaw copy the bytes object into a std::string with its full length, so zero bytes do not
    // cut a message short.
    py::class_<NetSession, Component, std::shared_ptr<NetSession>>(
        m, "NetSession",
        "Multiplayer by deterministic lockstep over ENet (UDP): every peer runs the same simulation and\n"
        "only commands travel. net.send(payload) runs on every peer at step simulationStep + inputDelay,\n"
        "through onCommand(player, step, payload), inside that step, in the order (step, player, order\n"
        "sent). A peer runs no step before it has every connected player's turn for it: meanwhile\n"
        "simulation time stands still while frames still render. Every hashInterval steps the peers\n"
        "compare stateHash(); on a difference onDesync(step, hashes) fires and, unless resyncOnDesync is\n"
        "False, every peer restores the host's snapshot. Create it with window.create(NetSession) before\n"
        "the components whose state the commands change, then call host() or join().")
        .def(py::init(&makeSession), py::arg("window"), py::pos_only(),
             "A session of `window`; create it with window.create(NetSession).")
        .def("host", [](NetSession& s, int port, int players, const std::string& address, std::optional<std::string> gameId) {
                 // Set before hosting, since the identity cannot change during a match. The test
                 // is for presence only: when gameId is omitted, an identity assigned earlier
                 // through the property stays in force. If setGameId throws, host() is not
                 // reached.
                 if (gameId) s.setGameId(*gameId);
                 s.host(port, players, address);
             },
             py::arg("port"), py::arg("players"), py::arg("address") = "0.0.0.0", py::arg("gameId") = py::none(),
             "Host a match of `players` (2 to 16) on UDP `port` as player 0; the steps are held until every\n"
             "seat is taken. gameId, when given, sets the game identity first.\n\n"
             "Raises ValueError for a port, player count or address out of range, RuntimeError when the port\n"
             "cannot be bound or the session already plays.")
        .def("join", [](NetSession& s, const std::string& address, int port, std::optional<std::string> gameId) {
                 // As in host(), the identity has to be in place before the call, because the host
                 // compares it when this peer asks to join.
                 if (gameId) s.setGameId(*gameId);
                 // Here the address comes before the port, the reverse of host(). The time to wait
                 // for an answer is not an argument but the session's `timeout` property, so a
                 // script that wants another limit assigns it before calling join().
                 s.join(address, port);
             },
             py::arg("address"), py::arg("port"), py::arg("gameId") = py::none(),
             "Join the match hosted at address:port, waiting up to `timeout` seconds for the host's answer.\n\n"
             "Raises RuntimeError with the host's reason when it refuses (another engine build, protocol,\n"
             "seed or game identity, or a full match), or when it does not answer.")
        .def("send", [](NetSession& s, const py::bytes& payload) { s.send(std::string(payload)); }, py::arg("payload"), py::pos_only(),
             "Send a command (bytes, at most NET_MAX_PAYLOAD = 4096) to run on every peer at step\n"
             "simulationStep + inputDelay (or the first step whose turn is still open).\n\n"
             "Raises ValueError for a larger payload or more than 64 commands in one step, RuntimeError\n"
             "outside a match.")
        .def("leave", &NetSession::leave, "Leave the match: the other peers see this player leave.")
        .def("_sendRaw", [](NetSession& s, const py::bytes& bytes) { s.sendRaw(std::string(bytes)); }, py::arg("bytes"), py::pos_only(),
             "For tests: send `bytes` to the host as one message, unchecked.\n\nRaises RuntimeError outside a joined match.")
        .def_property_readonly("playerIndex", &NetSession::getPlayerIndex, "This peer's player (0 for the host, -1 before a match).")
        .def_property_readonly("players", &NetSession::getPlayers, "The seats of the match (0 before one).")
        .def_property_readonly("connectedPlayers", &NetSession::getConnectedPlayers, "The players in the match now, in order.")
        .def_property_readonly("isHost", &NetSession::isHost, "Whether this peer hosts the match.")
        .def_property_readonly("started", &NetSession::isStarted, "Whether the match has started (every seat was taken).")
        .def_property("inputDelay", &NetSession::getInputDelay, &NetSession::setInputDelay,
                      "Steps between sending a command and running it (1 to 1000, default 4; the host's counts).\n\n"
                      "Raises ValueError out of range, RuntimeError during a match.")
        .def_property("hashInterval", &NetSession::getHashInterval, &NetSession::setHashInterval,
                      "Steps between state-hash exchanges (1 to 65535, default 30; the host's counts).\n\n"
                      "Raises ValueError out of range, RuntimeError during a match.")
        .def_property("timeout", &NetSession::getTimeout, &NetSession::setTimeout,
                      "Seconds without an answer after which a peer is dropped (default 10).\n\nRaises ValueError for one not above 0 or above 3600.")
        .def_property("gameId", &NetSession::getGameId, &NetSession::setGameId,
                      "The game's identity (at most 256 bytes): the host refuses a peer whose identity differs.\n\n"
                      "Raises ValueError when longer, RuntimeError during a match.")
        .def_readwrite("resyncOnDesync", &NetSession::resyncOnDesync,
                       "Whether, on a desync, the host sends its snapshot and every peer restores it (default True).")
        .def_readwrite("holdWhileSeatFree", &NetSession::holdWhileSeatFree,
                       "At the host: whether, once the match started, the steps of every peer wait while a seat is\n"
                       "free (a player left) until a late joiner takes it (default False: the others play on).")
        .def_property_readonly("lastDesyncReport", &NetSession::getLastDesyncReport,
                               "What the last desync found: the step, and which players differed in which components.")
        .def_property_readonly("stats", &statsOf,
                               "A dict: roundTrip (milliseconds per player, None where this peer has no link), stepsWaited\n"
                               "(steps that had to wait for turns), bytesSentPerSecond and bytesReceivedPerSecond.")
        .def_property_readonly("onCommand", [](NetSession& s) -> Delegate& { return s.onCommand; }, py::return_value_policy::reference_internal,
                               "Delegate broadcast with (player, step, payload) for each command, inside its step.")
        .def_property_readonly("onDesync", [](NetSession& s) -> Delegate& { return s.onDesync; }, py::return_value_policy::reference_internal,
                               "Delegate broadcast with (step, hashes) when the hashes after `step` differ (hashes: one per\n"
                               "player, 0 where none came).")
        .def_property_readonly("onPlayerJoined", [](NetSession& s) -> Delegate& { return s.onPlayerJoined; },
                               py::return_value_policy::reference_internal,
                               "Delegate broadcast with (player) at the step a player joins a match in progress.")
        .def_property_readonly("onPlayerLeft", [](NetSession& s) -> Delegate& { return s.onPlayerLeft; },
                               py::return_value_policy::reference_internal,
                               "Delegate broadcast with (player) at the step from which a player that left has no turns,\n"
                               "the same step on every peer.");
}
