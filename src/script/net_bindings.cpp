// The script class of multiplayer: NetSession, whose delegates the script binds and whose
// snapshots go through the same bytes (and the same restricted unpickler) as save files.
#include <pybind11/stl.h>

#include "core/window.h"
#include "net/net_session.h"
#include "script/registration.h"
#include "script/script_callable.h"
#include "script/snapshot_bytes.h"

namespace {

// The session's events as broadcasts of its delegates, with script values.
class ScriptNetEvents : public NetEvents {
public:
    explicit ScriptNetEvents(NetSession& session) : session(session) {}

    void command(int player, std::int64_t step, const std::string& payload) override {
        broadcast(session.onCommand, py::make_tuple(player, step, py::bytes(payload)));
    }
    void playerJoined(int player) override { broadcast(session.onPlayerJoined, py::make_tuple(player)); }
    void playerLeft(int player) override { broadcast(session.onPlayerLeft, py::make_tuple(player)); }
    void desync(std::int64_t step, const std::vector<std::uint64_t>& hashes) override {
        broadcast(session.onDesync, py::make_tuple(step, py::cast(hashes)));
    }
    std::string snapshot(Window& window) override { return snapshotBytes(*takeSnapshot(window, py::none())); }
    void restore(Window& window, const std::string& bytes) override {
        restoreSnapshot(window, *snapshotFromBytes(bytes, "The host's snapshot is not one: "));
    }

private:
    static void broadcast(Delegate& delegate, const py::tuple& arguments) {
        broadcastScriptArguments(delegate, py::reinterpret_borrow<py::args>(arguments));
    }
    NetSession& session;
};

std::shared_ptr<NetSession> makeSession(std::shared_ptr<Window> window) {
    auto session = std::make_shared<NetSession>(std::move(window));
    session->events = std::make_shared<ScriptNetEvents>(*session);
    return session;
}

py::dict statsOf(const NetSession& session) {
    const NetSession::Stats stats = session.getStats();
    py::list roundTrip;
    for (int ms : stats.roundTrip) roundTrip.append(ms < 0 ? py::object(py::none()) : py::object(py::int_(ms)));
    py::dict result;
    result["roundTrip"] = roundTrip;
    result["stepsWaited"] = stats.stepsWaited;
    result["bytesSentPerSecond"] = stats.bytesSentPerSecond;
    result["bytesReceivedPerSecond"] = stats.bytesReceivedPerSecond;
    return result;
}

}  // namespace

void registerNet(py::module_& m) {
    m.attr("NET_MAX_PAYLOAD") = net_protocol::maxPayload;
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
                 if (gameId) s.setGameId(*gameId);
                 s.host(port, players, address);
             },
             py::arg("port"), py::arg("players"), py::arg("address") = "0.0.0.0", py::arg("gameId") = py::none(),
             "Host a match of `players` (2 to 16) on UDP `port` as player 0; the steps are held until every\n"
             "seat is taken. gameId, when given, sets the game identity first.\n\n"
             "Raises ValueError for a port, player count or address out of range, RuntimeError when the port\n"
             "cannot be bound or the session already plays.")
        .def("join", [](NetSession& s, const std::string& address, int port, std::optional<std::string> gameId) {
                 if (gameId) s.setGameId(*gameId);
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
