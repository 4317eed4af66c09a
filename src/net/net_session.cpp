// The lockstep session over ENet: one reliable channel carries every message, in order, so that
// a peer sees a player's Left or Joined before any turn that follows it.
#include "net/net_session.h"

#include <enet/enet.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "base/engine_log.h"
#include "core/callback.h"
#include "core/clock.h"
#include "core/random.h"
#include "core/window.h"
#include "net/net_link.h"

namespace proto = net_protocol;
using net_link::peerName;
using net_link::sendTo;

namespace {

ENetAddress addressOf(const std::string& address, int port) {
    ENetAddress result{};
    net_link::resolve(result, address, port);
    return result;
}

// Calls the session back between frames, where a snapshot may be restored.
class SnapshotRestore : public Callback {
public:
    // Holds the function until the window runs its between-frames callbacks. queueSnapshot puts
    // the check that the session still exists inside that function, so this class needs to know
    // nothing of the session.
    explicit SnapshotRestore(std::function<void()> apply) : apply(std::move(apply)) {}
    void call() override { apply(); }

private:
    std::function<void()> apply;
};

}  // namespace

// The session holds only a weak reference to its window, so each use has to lock it first and deal
// with a window that is gone.
NetSession::NetSession(std::shared_ptr<Window> window) : Component(window), owner(window) {}

NetSession::~NetSession() { shutdown(); }

// Throws once the window is destroyed. readyForNextStep locks the owner itself instead, because
// there a missing window has to mean "not ready" and not an exception.
Window& NetSession::window() {
    auto w = owner.lock();
    if (!w) throw std::runtime_error("The window of this NetSession is gone");
    return *w;
}

void NetSession::requireIdle() const {
    if (role != Role::Idle) throw std::runtime_error("This NetSession already plays a match");
}

// The delay is at least 1, so a command is always meant for a step that has not run yet. A
// client's own value lasts only until the host's Welcome replaces it, since all peers must close
// turns equally far ahead.
void NetSession::setInputDelay(int steps) {
    if (steps < 1 || steps > 1000) throw std::invalid_argument("The input delay must be from 1 to 1000 steps");
    if (role != Role::Idle) throw std::runtime_error("The input delay cannot change during a match");
    inputDelay = steps;
}

// The upper bound is the largest value of the 16-bit field that carries the interval in Welcome.
// The lower bound keeps exchangeHash from taking a step modulo zero.
void NetSession::setHashInterval(int steps) {
    if (steps < 1 || steps > 65535) throw std::invalid_argument("The hash interval must be from 1 to 65535 steps");
    if (role != Role::Idle) throw std::runtime_error("The hash interval cannot change during a match");
    hashInterval = steps;
}

// Unlike the other settings this one may change during a match, as it concerns only this peer's
// links and not the simulation.
void NetSession::setTimeout(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0 || seconds > 3600.0)
        throw std::invalid_argument("The timeout must be a number of seconds above 0, at most 3600");
    timeoutSeconds = seconds;
    // Goes over every slot of the ENet host, used or not; later connections get the new value in
    // service() or join().
    if (enet)
        for (std::size_t i = 0; i < enet->peerCount; ++i) net_link::applyTimeout(&enet->peers[i], timeoutSeconds);
}

// The host compares this byte for byte with a joiner's identity in refusalOf, so both sides must
// set it before host() or join().
void NetSession::setGameId(const std::string& id) {
    if (id.size() > proto::maxTextLength)
        throw std::invalid_argument("The game identity must be at most " + std::to_string(proto::maxTextLength) + " bytes");
    if (role != Role::Idle) throw std::runtime_error("The game identity cannot change during a match");
    gameId = id;
}

// More than one peer slot means a listening host, exactly one means a client that binds no
// address. Both use a single channel and no bandwidth limit. A client accepts larger packets than
// a host, because it must be able to take a whole snapshot.
void NetSession::openHost(const std::string& address, int port, std::size_t peers) {
    net_link::initialiseEnet();
    ENetAddress bind{};
    const bool listening = peers > 1;
    if (listening) bind = addressOf(address, port);
    enet = enet_host_create(listening ? &bind : nullptr, peers, 1, 0, 0);
    if (!enet) {
        throw std::runtime_error(listening ? "Unable to listen on " + address + ":" + std::to_string(port) +
                                                 " (is the port in use?)"
                                           : "Unable to open an ENet client");
    }
    // A turn, a hash or a hello is small: only the host's snapshots are large, and only the
    // host sends them.
    // ENet ignores larger packets; decode drops the peer for anything above maxMessage.
    enet->maximumPacketSize = listening ? 1u << 20 : proto::maxSnapshot + 64;
    // Starts the period over which getStats measures its first rates.
    rateSince = Clock::getAbsoluteTime();
}

// Seat 0 is the host itself and its Link stays empty, which is why loops over links begin at 1.
// The ENet host gets maxPlayers + 4 slots while at most maxPlayers - 1 are seated, so at least
// five remain for further peers to connect and be told why they are refused.
void NetSession::host(int port, int playerCount, const std::string& address) {
    requireIdle();
    if (playerCount < 2 || playerCount > proto::maxPlayers)
        throw std::invalid_argument("A match has from 2 to " + std::to_string(proto::maxPlayers) + " players, not " +
                                    std::to_string(playerCount));
    addressOf(address, port);
    openHost(address, port, static_cast<std::size_t>(proto::maxPlayers + 4));
    role = Role::Host;
    me = 0;
    players = playerCount;
    links.assign(static_cast<std::size_t>(players), Link{});
    logLine(LogLevel::Info, "Hosting a match of " + std::to_string(players) + " players on port " + std::to_string(port));
}

// Blocks until the host answers or the timeout runs out. On return only the Welcome has been
// handled; the Start, and a snapshot if one is needed, come in through service() later.
void NetSession::join(const std::string& address, int port) {
    requireIdle();
    const ENetAddress target = addressOf(address, port);
    openHost("", 0, 1);
    // This only begins the connection attempt. It completes inside enet_host_service, which
    // reports it as a CONNECT event.
    hostPeer = enet_host_connect(enet, &target, 1, 0);
    if (!hostPeer) {
        shutdown();
        throw std::runtime_error("Unable to connect to " + address + ":" + std::to_string(port));
    }
    net_link::applyTimeout(hostPeer, timeoutSeconds);
    role = Role::Client;
    const std::string where = address + ":" + std::to_string(port);
    // The clock counts in milliseconds: a timeout of 10.0 seconds gives a deadline 10000 ahead.
    const std::int64_t deadline = Clock::getAbsoluteTime() + static_cast<std::int64_t>(timeoutSeconds * 1000.0);
    std::string refusal;
    bool helloSent = false;
    // The handshake: connect, say who we are, and wait for the host's Welcome or Refuse.
    while (me < 0 && Clock::getAbsoluteTime() < deadline) {
        ENetEvent event;
        // Waits in slices of 20 ms so that the deadline is checked again even when nothing
        // arrives.
        if (enet_host_service(enet, &event, 20) <= 0) continue;
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
            proto::Hello hello;
            hello.build = proto::engineBuild();
            hello.seed = engine_random::currentSeed();
            hello.gameId = gameId;
            // The step and the state hash do not decide whether the peer is accepted. startMatch
            // uses them to see whether this peer needs the host's snapshot.
            hello.step = window().simulationStep;
            hello.stateHash = window().stateHash();
            sendTo(hostPeer, hello);
            helloSent = true;
        } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            break;
        } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            try {
                const proto::Message message = proto::decode(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
                enet_packet_destroy(event.packet);
                if (const auto* refuse = std::get_if<proto::Refuse>(&message)) {
                    refusal = refuse->reason;
                    break;
                }
                // A Welcome sets `me` here, and that is what ends the loop.
                handleAtClient(message);
            } catch (const proto::ProtocolError& e) {
                refusal = std::string("its answer is not one of this protocol (") + e.what() + ")";
                break;
            }
        }
    }
    // The session is shut down before throwing, so its role is Idle again and the caller may try
    // another join().
    if (me < 0) {
        shutdown();
        if (!refusal.empty()) {
            logLine(LogLevel::Warning, "The host at " + where + " refused this peer: " + refusal);
            throw std::runtime_error("The host at " + where + " refused this peer: " + refusal);
        }
        throw std::runtime_error(std::string(helloSent ? "No answer from the host at " : "Unable to reach the host at ") +
                                 where + " within " + std::to_string(static_cast<int>(timeoutSeconds)) + " seconds");
    }
    logLine(LogLevel::Info, "Joined the match at " + where + " as player " + std::to_string(me));
}

void NetSession::leave() { shutdown(); }

// Tells each connected peer at once instead of leaving it to run into its timeout. Destroying the
// ENet host frees its peers, so hostPeer must be cleared with it. A second call finds no ENet host
// and changes nothing, which lets the destructor follow leave().
void NetSession::shutdown() {
    if (enet) {
        for (std::size_t i = 0; i < enet->peerCount; ++i)
            if (enet->peers[i].state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect_now(&enet->peers[i], 0);
        enet_host_flush(enet);
        enet_host_destroy(enet);
    }
    enet = nullptr;
    hostPeer = nullptr;
    role = Role::Idle;
}

void NetSession::send(const std::string& payload) {
    if (role == Role::Idle && !started) throw std::runtime_error("NetSession.send needs a match: call host() or join() first");
    if (payload.size() > proto::maxPayload)
        throw std::invalid_argument("A command is at most " + std::to_string(proto::maxPayload) + " bytes, not " +
                                    std::to_string(payload.size()));
    // A command goes into the first turn that is still open. With step 100 and a delay of 4,
    // closeTurns has already sent the turn for 104, so closedThrough + 1 = 105 wins over 100 + 4.
    // Adding to a closed turn would leave the command unsent.
    const std::int64_t step = std::max(window().simulationStep + inputDelay, closedThrough + 1);
    auto& queued = outgoing[step];
    // The check comes before the push, so a refused command leaves those already queued for the
    // step as they were.
    if (queued.size() >= proto::maxCommandsPerTurn)
        throw std::invalid_argument("At most " + std::to_string(proto::maxCommandsPerTurn) + " commands run in one step");
    queued.push_back(payload);
}

// Skips the protocol's encoding, so the host's handlePacket has to decode whatever is given here;
// bytes that do not decode get this peer dropped.
void NetSession::sendRaw(const std::string& bytes) {
    if (role != Role::Client || !hostPeer) throw std::runtime_error("NetSession._sendRaw needs a joined match");
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (!packet || enet_peer_send(hostPeer, 0, packet) != 0) throw std::runtime_error("Unable to send the bytes");
    enet_host_flush(enet);
}

// Used at the host only. `except` is the player a message came from or is about, who already has
// the information or gets it another way.
void NetSession::sendToClients(const proto::Message& message, int except) {
    for (std::size_t p = 1; p < links.size(); ++p)
        if (links[p].welcomed && static_cast<int>(p) != except) sendTo(links[p].peer, message);
}

std::vector<int> NetSession::getConnectedPlayers() const {
    std::vector<int> connected;
    if (role == Role::Idle && !started) return connected;
    if (!started) {
        // Before the start only the host knows who is seated; a client learns the members from
        // Start and reports nobody until then.
        if (role == Role::Host)
            for (std::size_t p = 0; p < links.size(); ++p)
                if (p == 0 || links[p].welcomed) connected.push_back(static_cast<int>(p));
        return connected;
    }
    // A player counts as gone as soon as its leaving step is known, even if the simulation has not
    // reached that step.
    for (const auto& [player, member] : members)
        if (member.until == never) connected.push_back(player);
    return connected;
}

// Returns -1 for a peer that is connected but holds no seat. ENet reuses its peer slots, so this
// relies on dropPeer clearing the Link: a stale pointer would give a newcomer the seat of the one
// before.
int NetSession::playerOf(ENetPeer* peer) const {
    for (std::size_t p = 1; p < links.size(); ++p)
        if (links[p].peer == peer) return static_cast<int>(p);
    return -1;
}

// ---- The network ----

void NetSession::service(int waitMs) {
    if (!enet) return;
    ENetEvent event;
    int wait = waitMs;
    // The first call may sleep on the socket; the others only take what already came.
    while (enet && enet_host_service(enet, &event, static_cast<enet_uint32>(wait)) > 0) {
        wait = 0;
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            net_link::applyTimeout(event.peer, timeoutSeconds);
            event.peer->data = nullptr;
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            // Copied out and released first: handling may drop the peer or end the session.
            const std::string bytes(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
            enet_packet_destroy(event.packet);
            handlePacket(event.peer, bytes.data(), bytes.size());
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
            // A client has just one peer, so a disconnect there can only be the host's. At the
            // host the empty reason marks an ordinary disconnect, which dropPeer does not log as a
            // warning.
            if (role == Role::Client) hostGone();
            else dropPeer(event.peer, "");
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    // A handler may have ended the session, hence the second test. The flush sends the answers the
    // handlers queued without waiting for the next call.
    if (enet) enet_host_flush(enet);
}

void NetSession::handlePacket(ENetPeer* peer, const char* data, std::size_t size) {
    proto::Message message;
    try {
        message = proto::decode(data, size);
    } catch (const proto::ProtocolError& e) {
        if (role == Role::Client) {
            logLine(LogLevel::Warning, std::string("The host sent a malformed message (") + e.what() + ")");
            // A client cannot go on with a host it does not understand, so this ends like a lost
            // connection. The host, by contrast, drops only the peer that sent the bytes.
            hostGone();
        } else {
            dropPeer(peer, std::string("a malformed message (") + e.what() + ")");
        }
        return;
    }
    if (role == Role::Client) {
        handleAtClient(message);
        return;
    }
    // Hello is handled before the seat check below, as it is the one message a peer without a seat
    // may send, before or after the start.
    if (const auto* hello = std::get_if<proto::Hello>(&message)) {
        if (playerOf(peer) >= 0) dropPeer(peer, "a second hello");
        else handleHello(peer, *hello);
        return;
    }
    const int player = playerOf(peer);
    if (player < 0 || !started) {
        dropPeer(peer, "a message before its hello was accepted or the match started");
        return;
    }
    handleAtHost(player, peer, message);
}

// An empty result means accepted. Only what a snapshot could not mend is compared; a differing
// step or state hash is no reason to refuse.
std::string NetSession::refusalOf(const proto::Hello& hello) const {
    if (hello.protocol != proto::version)
        return "protocol version " + std::to_string(hello.protocol) + " differs from the host's " + std::to_string(proto::version);
    if (hello.build != proto::engineBuild())
        return "engine build '" + hello.build + "' differs from the host's '" + proto::engineBuild() + "'";
    if (hello.seed != engine_random::currentSeed())
        return "seed " + std::to_string(hello.seed) + " differs from the host's " + std::to_string(engine_random::currentSeed());
    if (hello.gameId != gameId) return "game identity '" + hello.gameId + "' differs from the host's '" + gameId + "'";
    return "";
}

void NetSession::handleHello(ENetPeer* peer, const proto::Hello& hello) {
    std::string reason = refusalOf(hello);
    // Takes the lowest free seat from 1 up. Once the match started, a seat without a link is still
    // taken while its member has no leaving step. The count() test keeps the lookup from adding an
    // empty member.
    int seat = -1;
    for (std::size_t p = 1; p < links.size() && seat < 0 && reason.empty(); ++p)
        if (!links[p].peer && !(started && members.count(static_cast<int>(p)) && members[static_cast<int>(p)].until == never))
            seat = static_cast<int>(p);
    if (reason.empty() && seat < 0) reason = "the match is full (" + std::to_string(players) + " players)";
    if (!reason.empty()) {
        logLine(LogLevel::Warning, "Refused a peer from " + peerName(peer) + ": " + reason);
        sendTo(peer, proto::Refuse{reason});
        // Unlike enet_peer_disconnect_now, this waits until the queued Refuse has gone out, so the
        // peer learns the reason.
        enet_peer_disconnect_later(peer, 0);
        return;
    }
    // The Link must be filled before anything below: seatFree reads `welcomed`, startMatch reads
    // the hello, and admitLate takes the peer from it.
    links[seat] = Link{peer, true, hello};
    proto::Welcome welcome;
    welcome.player = static_cast<std::uint8_t>(seat);
    welcome.players = static_cast<std::uint8_t>(players);
    // The setters' ranges make both 16-bit casts lossless. Sending these values makes every peer
    // use the host's.
    welcome.inputDelay = static_cast<std::uint16_t>(inputDelay);
    welcome.hashInterval = static_cast<std::uint16_t>(hashInterval);
    sendTo(peer, welcome);
    logLine(LogLevel::Info, "Player " + std::to_string(seat) + " joined from " + peerName(peer));
    if (started) {
        admitLate(seat);
        return;
    }
    // The match starts within the very call that seats the last player.
    if (!seatFree()) startMatch();
}

// Sets every counter to the host's present step. Starting after step 0, each member is due from
// step 1 with lastTurn 0, so the first turn handleAtHost accepts is 1, and closeTurns also begins
// at 1.
void NetSession::startMatch() {
    Window& w = window();
    started = true;
    startStep = w.simulationStep;
    closedThrough = startStep;
    lastHashed = startStep;
    hashesFrom = startStep;
    proto::Start start;
    start.step = startStep;
    for (int p = 0; p < players; ++p) {
        members[p] = Member{startStep + 1, never, startStep};
        start.members.push_back({static_cast<std::uint8_t>(p), startStep + 1});
    }
    const std::uint64_t hash = w.stateHash();
    std::optional<std::string> snapshot;
    for (std::size_t p = 1; p < links.size(); ++p) {
        // A peer whose simulation is elsewhere takes the host's, so that all begin alike.
        if (links[p].hello.step != startStep || links[p].hello.stateHash != hash) {
            // Taken once at most and shared by all peers that need it.
            if (!snapshot) snapshot = hostSnapshot("a peer whose state differs at the start");
            // The snapshot must go before Start. The client then already has it pending when the
            // match starts, and neither closes turns nor runs steps until it is restored.
            if (!snapshot->empty()) sendTo(links[p].peer, proto::Snapshot{startStep, *snapshot});
        }
        sendTo(links[p].peer, start);
    }
    logLine(LogLevel::Info, "The match of " + std::to_string(players) + " players starts after step " + std::to_string(startStep));
}

// Seats a player in a running match. With the host at step 100 and turns closed through 104, the
// player is a member from 105: it restores step 100, runs 101 to 104 on the turns sent below, and
// owes its own from 105.
void NetSession::admitLate(int player) {
    Window& w = window();
    const std::int64_t now = w.simulationStep;
    // The first step whose host turn no peer has yet: none can have run it.
    const std::int64_t since = closedThrough + 1;
    members[player] = Member{since, never, since - 1};
    joinedAt[since].push_back(player);
    // Goes out before the host closes step `since`, so the ordered channel tells every other peer
    // to expect the newcomer's turn before that step can run.
    sendToClients(proto::Joined{{static_cast<std::uint8_t>(player), since}}, player);
    ENetPeer* peer = links[player].peer;
    const std::string snapshot = hostSnapshot("a late joiner");
    if (!snapshot.empty()) sendTo(peer, proto::Snapshot{now, snapshot});
    proto::Start start;
    start.step = now;
    // Includes players who have left but whose leaving step is still ahead. With a leaving step of
    // 103, the joiner still needs that player's turns for 101 and 102.
    for (const auto& [p, member] : members)
        if (member.until > now) start.members.push_back({static_cast<std::uint8_t>(p), member.since});
    sendTo(peer, start);
    // Start carries no leaving steps and the client enters all its members as staying, so these
    // must follow it. Otherwise the joiner would wait for turns that never come.
    for (const auto& [p, member] : members)
        if (member.until != never && member.until > now) sendTo(peer, proto::Left{static_cast<std::uint8_t>(p), member.until});
    // Turns up to `now` are already part of the snapshot's state; the later ones will not be sent
    // again by their players.
    for (const auto& [step, byPlayer] : turns) {
        if (step <= now) continue;
        for (const auto& [p, commands] : byPlayer) sendTo(peer, proto::Turn{static_cast<std::uint8_t>(p), step, commands});
    }
}

void NetSession::handleAtHost(int player, ENetPeer* peer, const proto::Message& message) {
    if (const auto* turn = std::get_if<proto::Turn>(&message)) {
        Member& member = members[player];
        if (turn->player != player) return dropPeer(peer, "a turn for another player");
        // The channel is reliable and ordered, so a player's turns must come without gap or
        // repeat. After its turn for 104 only 105 is accepted.
        if (turn->step != member.lastTurn + 1)
            return dropPeer(peer, "a turn for step " + std::to_string(turn->step) + " where step " +
                                      std::to_string(member.lastTurn + 1) + " was due");
        storeTurn(*turn);
        // The sender is left out because closeTurns stored its own turn before sending it.
        sendToClients(*turn, player);
    } else if (const auto* hash = std::get_if<proto::Hash>(&message)) {
        if (hash->player != player) return dropPeer(peer, "a hash for another player");
        storeHash(*hash);
    } else {
        dropPeer(peer, "a message only the host sends");
    }
}

void NetSession::handleAtClient(const proto::Message& message) {
    if (const auto* welcome = std::get_if<proto::Welcome>(&message)) {
        // The seat is given once; a later Welcome must not change it during the match.
        if (me >= 0) return;
        me = welcome->player;
        players = welcome->players;
        inputDelay = welcome->inputDelay;
        hashInterval = welcome->hashInterval;
    } else if (const auto* snapshot = std::get_if<proto::Snapshot>(&message)) {
        queueSnapshot(*snapshot);
    } else if (const auto* start = std::get_if<proto::Start>(&message)) {
        if (started) return;
        started = true;
        startStep = start->step;
        lastHashed = start->step;
        for (const auto& m : start->members) {
            members[m.player] = Member{m.since, never, m.since - 1};
            // Makes closeTurns begin with the first step this peer owes a turn for.
            if (m.player == me) closedThrough = m.since - 1;
            // Members from the very first step raise no playerJoined. After a Start at step 100, a
            // member from 101 was there all along, while one from 105 is announced when step 105
            // runs.
            if (m.since > start->step + 1) joinedAt[m.since].push_back(m.player);
        }
    } else if (const auto* turn = std::get_if<proto::Turn>(&message)) {
        storeTurn(*turn);
    } else if (const auto* joined = std::get_if<proto::Joined>(&message)) {
        // Replaces any earlier entry of that number, so a seat whose former player left is open
        // again with no leaving step.
        members[joined->member.player] = Member{joined->member.since, never, joined->member.since - 1};
        joinedAt[joined->member.since].push_back(joined->member.player);
    } else if (const auto* left = std::get_if<proto::Left>(&message)) {
        auto found = members.find(left->player);
        // The first leaving step stands; changing it later could make this peer run a step with
        // other members than the rest.
        if (found == members.end() || found->second.until != never) return;
        found->second.until = left->step;
        leftAt[left->step].push_back(left->player);
    } else if (const auto* desync = std::get_if<proto::Desync>(&message)) {
        lastDesyncReport = desync->report;
        logLine(LogLevel::Warning, desync->report);
        if (events) events->desync(desync->step, desync->hashes);
    }
}

// lastTurn only ever rises. It decides the turn the host expects next and, when a player is lost,
// the step from which it is gone.
void NetSession::storeTurn(const proto::Turn& turn) {
    auto found = members.find(turn.player);
    if (found != members.end()) found->second.lastTurn = std::max(found->second.lastTurn, turn.step);
    turns[turn.step][turn.player] = turn.commands;
}

// ---- Leaving ----

void NetSession::dropPeer(ENetPeer* peer, const std::string& reason) {
    const int player = playerOf(peer);
    if (!reason.empty()) logLine(LogLevel::Warning, "Dropped the peer at " + peerName(peer) + ": " + reason);
    // After a disconnect event the peer is already in the disconnected state. Otherwise this call
    // closes it without raising an event here, so dropPeer does not run twice for it.
    if (peer->state != ENET_PEER_STATE_DISCONNECTED) enet_peer_disconnect_now(peer, 0);
    if (player < 0) return;
    // Cleared first, so that the Left below is not sent to the dropped peer and its seat can be
    // given again.
    links[player] = Link{};
    auto found = members.find(player);
    // Either the match has not started, leaving nobody to tell, or the leaving step is already
    // set.
    if (found == members.end() || found->second.until != never) return;
    // Every turn of it the host had went out before this: no peer runs a step it lacks.
    memberLeft(player, found->second.lastTurn + 1);
    sendToClients(proto::Left{static_cast<std::uint8_t>(player), found->second.until});
}

void NetSession::memberLeft(int player, std::int64_t step) {
    members[player].until = step;
    leftAt[step].push_back(player);
    logLine(LogLevel::Info, "Player " + std::to_string(player) + " leaves at step " + std::to_string(step));
    // A hash comparison that waited for it may be complete now.
    std::vector<std::int64_t> pending;
    // The steps are copied because compareHashes erases entries from `hashes`, which would break a
    // loop running over it.
    for (const auto& entry : hashes) pending.push_back(entry.first);
    for (std::int64_t s : pending) compareHashes(s);
}

// The role stays Client, so a new match needs leave() first. With player 2's last turn here being
// 104, that player leaves at 105. From then on readyForNextStep waits for this peer alone.
void NetSession::hostGone() {
    logLine(LogLevel::Warning, "The host of the match is gone: this peer plays on alone");
    if (enet) {
        enet_host_destroy(enet);
        enet = nullptr;
        hostPeer = nullptr;
    }
    for (auto& [player, member] : members)
        if (player != me && member.until == never) {
            member.until = member.lastTurn + 1;
            leftAt[member.until].push_back(player);
        }
}

// ---- The steps ----

void NetSession::closeTurns() {
    // At step 100 with a delay of 4 this closes turns through 104. At a match's start from step 0
    // it closes 1 to 4 at once, and afterwards usually one per step.
    const std::int64_t through = window().simulationStep + inputDelay;
    while (closedThrough < through) {
        const std::int64_t step = ++closedThrough;
        // Takes the queued commands out of `outgoing`. A step without any still gets an empty
        // turn, because the other peers cannot run the step until they have one from each member.
        auto node = outgoing.extract(step);
        proto::Turn turn{static_cast<std::uint8_t>(me), step, node.empty() ? std::vector<std::string>{} : std::move(node.mapped())};
        auto found = members.find(me);
        // closedThrough has moved on all the same, so a step in which this peer is no member is
        // passed over for good.
        if (found == members.end() || !found->second.inMatch(step)) continue;
        storeTurn(turn);
        if (role == Role::Host) sendToClients(turn);
        else if (hostPeer) sendTo(hostPeer, turn);
    }
    // Out now: the step may be this peer's last before its loop ends.
    if (enet) enet_host_flush(enet);
}

void NetSession::exchangeHash() {
    Window& w = window();
    const std::int64_t step = w.simulationStep;
    // holdsNextStep may come here many times for one step, and lastHashed lets only the first
    // through. With an interval of 30 and a match starting after step 47, the first hash is that
    // of step 60.
    if (step <= lastHashed || step % hashInterval != 0) return;
    lastHashed = step;
    proto::Hash hash{static_cast<std::uint8_t>(me), step, w.stateHash(), {}};
    const auto shares = w.componentHashes();
    for (const auto& share : shares) hash.components.push_back(share.hash);
    if (role == Role::Host) {
        // The names stay with the host and are not sent; they follow the order of the component
        // hashes, so that a report can name what differs.
        componentNames.clear();
        for (const auto& share : shares) componentNames.push_back(share.className);
        storeHash(hash);
    } else if (hostPeer) {
        sendTo(hostPeer, hash);
    }
}

void NetSession::storeHash(const proto::Hash& hash) {
    // Old ones are of a match that was resynced or that the player rejoined since.
    if (hash.step <= hashesFrom) return;
    hashes[hash.step][hash.player] = hash;
    compareHashes(hash.step);
}

void NetSession::compareHashes(std::int64_t step) {
    auto found = hashes.find(step);
    if (found == hashes.end()) return;
    const auto& byPlayer = found->second;
    // Waits until every member of that step has sent its hash; storeHash and memberLeft call again
    // when that may have changed.
    for (const auto& [player, member] : members)
        if (member.inMatch(step) && member.since <= step && !byPlayer.count(player)) return;
    const std::vector<std::uint64_t> list = net_link::hashList(byPlayer, players);
    const std::string report = net_link::desyncReport(step, byPlayer, 0, componentNames);
    // byPlayer refers into the erased entry, so the list and the report have to be built before
    // this.
    hashes.erase(found);
    if (report.empty()) return;
    lastDesyncReport = report;
    logLine(LogLevel::Warning, report);
    sendToClients(proto::Desync{step, list, report});
    if (resyncOnDesync) {
        const std::string snapshot = hostSnapshot("the resync");
        if (!snapshot.empty()) {
            // The snapshot is of the host's present step, so hashes up to it describe the state
            // being replaced. If step 90 differs while the host is at 93, hashes through 93 are
            // dropped and late ones ignored; a client already at 95 goes back to 93 and runs 94
            // and 95 again.
            hashesFrom = window().simulationStep;
            hashes.erase(hashes.begin(), hashes.upper_bound(hashesFrom));
            sendToClients(proto::Snapshot{hashesFrom, snapshot});
        }
    }
    if (events) events->desync(step, list);
}

// Returns an empty string when there is no events object, when taking the snapshot throws or when
// it is too large. Callers must test for that and send nothing.
std::string NetSession::hostSnapshot(const std::string& purpose) {
    if (!events) return "";
    try {
        std::string bytes = events->snapshot(window());
        if (bytes.size() <= proto::maxSnapshot) return bytes;
        logLine(LogLevel::Error, "The snapshot for " + purpose + " is larger than " + std::to_string(proto::maxSnapshot) + " bytes: not sent");
    } catch (const std::exception& e) {
        // The match goes on: the hash exchanges report what differs.
        logLine(LogLevel::Error, "No snapshot for " + purpose + ": " + e.what());
    }
    return "";
}

// Skips seat 0, so `links` must not be empty. host() sees to that, and clients do not get here.
bool NetSession::seatFree() const {
    return std::any_of(links.begin() + 1, links.end(), [](const Link& l) { return !l.welcomed; });
}

// The next step may run only when every member of it has a turn stored, an empty one included. A
// pending snapshot also holds it, since the step would run on a state about to be replaced.
bool NetSession::readyForNextStep() const {
    if (!started || pendingSnapshot) return false;
    if (role == Role::Host && holdWhileSeatFree && seatFree()) return false;
    auto w = owner.lock();
    if (!w) return false;
    const std::int64_t step = w->simulationStep + 1;
    const auto found = turns.find(step);
    for (const auto& [player, member] : members) {
        if (!member.inMatch(step)) continue;
        if (found == turns.end() || !found->second.count(player)) return false;
    }
    return true;
}

// Returns true while the next step must wait. It first takes what has come and closes its own
// turns, so that the others are not kept waiting, and only then sleeps on the socket if a turn is
// still missing.
bool NetSession::holdsNextStep(int maxWaitMs) {
    if (role == Role::Idle && !started) return false;
    service(0);
    if (started && !pendingSnapshot) {
        exchangeHash();
        closeTurns();
    }
    if (!readyForNextStep()) {
        service(maxWaitMs);
        // The wait may have brought the Start, in which case this peer's first turns are due now.
        if (started && !pendingSnapshot) closeTurns();
    }
    const bool ready = readyForNextStep();
    // Counts a held step once, however many calls it is held for.
    if (!ready && !waiting) {
        waiting = true;
        ++stepsWaited;
    }
    if (ready) waiting = false;
    return !ready;
}

void NetSession::update(int, Camera*) { service(0); }

// Runs within each step and gives every peer the same order: players who left, players who joined,
// then commands. That order must stay the same on all peers or their states part.
void NetSession::updateSimulation(int) {
    if (!started) return;
    const std::int64_t step = window().simulationStep;
    // Hands out a copy and leaves the entry in place, as the same step may run again after a
    // snapshot is restored.
    auto takeAt = [step](std::map<std::int64_t, std::vector<int>>& at) {
        std::vector<int> due;
        auto found = at.find(step);
        if (found != at.end()) due = found->second;
        return due;
    };
    for (int player : takeAt(leftAt))
        if (events) events->playerLeft(player);
    for (int player : takeAt(joinedAt))
        if (events) events->playerJoined(player);
    const auto found = turns.find(step);
    if (found != turns.end() && events) {
        // A copy: a command's callable may send, or a snapshot may come in.
        const auto byPlayer = found->second;
        for (const auto& [player, commands] : byPlayer)
            for (const std::string& payload : commands) events->command(player, step, payload);
    }
    forgetOldTurns();
}

// Keeps the last historySteps steps before the present one, because a restored snapshot takes this
// peer back and the steps after it need their turns, joins and leaves again.
void NetSession::forgetOldTurns() {
    const std::int64_t keepFrom = window().simulationStep - historySteps;
    turns.erase(turns.begin(), turns.lower_bound(keepFrom));
    joinedAt.erase(joinedAt.begin(), joinedAt.lower_bound(keepFrom));
    leftAt.erase(leftAt.begin(), leftAt.lower_bound(keepFrom));
}

// Only stores the snapshot, as messages may arrive while a step or frame is under way. The weak
// token expires with the session, so a callback that outlives it does not touch `this`.
void NetSession::queueSnapshot(proto::Snapshot snapshot) {
    pendingSnapshot = std::move(snapshot);
    std::weak_ptr<int> alive = lifeToken;
    window().callBetweenFrames(std::make_shared<SnapshotRestore>([this, alive] {
        if (!alive.expired()) applySnapshot();
    }));
}

void NetSession::applySnapshot() {
    // When a second snapshot replaced the first before either was applied, two callbacks are
    // queued; the first restores the newer one and the other ends here.
    if (!pendingSnapshot) return;
    const proto::Snapshot snapshot = std::move(*pendingSnapshot);
    pendingSnapshot.reset();
    Window& w = window();
    try {
        if (events) events->restore(w, snapshot.bytes);
        // The turns and hashes are keyed by step, so a state at another step than announced would
        // be fed the wrong ones.
        if (w.simulationStep != snapshot.step) throw std::invalid_argument("the snapshot is of another step");
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("The host's snapshot cannot be restored (") + e.what() + "): leaving the match");
        hostGone();
        return;
    }
    // Steps after it run again, with the turns kept.
    lastHashed = snapshot.step;
    logLine(LogLevel::Info, "Restored the host's snapshot of step " + std::to_string(snapshot.step));
}

NetSession::Stats NetSession::getStats() const {
    Stats stats;
    stats.stepsWaited = stepsWaited;
    // -1 stands for a player without a direct link here. A client is linked to the host only, so
    // it fills in just player 0 and its own 0.
    stats.roundTrip.assign(static_cast<std::size_t>(std::max(players, 0)), -1);
    if (me >= 0 && me < players) stats.roundTrip[static_cast<std::size_t>(me)] = 0;
    if (role == Role::Host) {
        for (std::size_t p = 1; p < links.size(); ++p)
            if (links[p].peer) stats.roundTrip[p] = static_cast<int>(links[p].peer->roundTripTime);
    } else if (hostPeer && players > 0) {
        stats.roundTrip[0] = static_cast<int>(hostPeer->roundTripTime);
    }
    if (enet) {
        const std::int64_t now = Clock::getAbsoluteTime();
        const std::int64_t elapsed = now - rateSince;
        // Over the last whole second, or since the session opened while none has passed.
        if (elapsed >= 1000 || (sentRate == 0.0 && receivedRate == 0.0 && elapsed > 0)) {
            // Bytes since the last mark, scaled to a second: 5000 bytes in 2000 ms give 2500.
            sentRate = static_cast<double>(enet->totalSentData - sentAtRate) * 1000.0 / static_cast<double>(elapsed);
            receivedRate = static_cast<double>(enet->totalReceivedData - receivedAtRate) * 1000.0 / static_cast<double>(elapsed);
            // Before a full second has passed the mark stays, so the next call measures over a
            // longer stretch. Without an ENet host the last rates are returned unchanged.
            if (elapsed >= 1000) {
                rateSince = now;
                sentAtRate = enet->totalSentData;
                receivedAtRate = enet->totalReceivedData;
            }
        }
    }
    stats.bytesSentPerSecond = sentRate;
    stats.bytesReceivedPerSecond = receivedRate;
    return stats;
}
