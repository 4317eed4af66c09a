// The relay over ENet, on the same one reliable channel and messages as a hosted match: to a
// player the relay is its host, which happens to hold no seat.
#include "net/net_relay.h"

#include <enet/enet.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/engine_log.h"
#include "net/net_link.h"

namespace proto = net_protocol;
using net_link::peerName;
using net_link::sendTo;

// Checks the settings before it opens the port, so a bad one throws with no host created. The
// limits also keep the values within what a Welcome can carry.
NetRelay::NetRelay(const Settings& wanted) : settings(wanted) {
    if (settings.players < 2 || settings.players > proto::maxPlayers)
        throw std::invalid_argument("A match has from 2 to " + std::to_string(proto::maxPlayers) + " players, not " +
                                    std::to_string(settings.players));
    if (settings.inputDelay < 1 || settings.inputDelay > 1000)
        throw std::invalid_argument("The input delay must be from 1 to 1000 steps");
    if (settings.hashInterval < 1 || settings.hashInterval > 65535)
        throw std::invalid_argument("The hash interval must be from 1 to 65535 steps");
    // NaN would pass both comparisons, as each is false for it, so isfinite is needed.
    if (!std::isfinite(settings.timeoutSeconds) || settings.timeoutSeconds <= 0.0 || settings.timeoutSeconds > 3600.0)
        throw std::invalid_argument("The timeout must be a number of seconds above 0, at most 3600");
    // decode refuses a Hello with a longer identity, so no player could ever match this one.
    if (settings.gameId && settings.gameId->size() > proto::maxTextLength)
        throw std::invalid_argument("The game identity must be at most " + std::to_string(proto::maxTextLength) + " bytes");
    ENetAddress bind{};
    net_link::resolve(bind, settings.address, settings.port);
    net_link::initialiseEnet();
    // Room for refused joiners beside the seats, as a host has.
    enet = enet_host_create(&bind, static_cast<std::size_t>(settings.players + 4), 1, 0, 0);
    if (!enet)
        throw std::runtime_error("Unable to listen on " + settings.address + ":" + std::to_string(settings.port) +
                                 " (is the port in use?)");
    // Only turns, hashes and hellos come in: ENet ignores larger packets.
    enet->maximumPacketSize = 1u << 20;
    // Port 0 asks the system for a free one: the one it gave.
    settings.port = enet->address.port;
    // A seat's index is its player number, from 0.
    seats.assign(static_cast<std::size_t>(settings.players), Seat{});
    logLine(LogLevel::Info, "Relaying a match of " + std::to_string(settings.players) + " players on port " +
                                std::to_string(settings.port));
}

NetRelay::~NetRelay() { close(); }

// May be called again, as the destructor does: the second time there is no host left and only the
// flags are set. The seats' peer pointers die with the host, and service does nothing from then
// on.
void NetRelay::close() {
    if (enet) {
        for (std::size_t i = 0; i < enet->peerCount; ++i)
            if (enet->peers[i].state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect_now(&enet->peers[i], 0);
        enet_host_flush(enet);
        enet_host_destroy(enet);
    }
    enet = nullptr;
    closed = true;
}

// Before the start an empty relay is still waiting, not finished. Afterwards it is finished once
// each seat has a step from which it is gone.
bool NetRelay::isFinished() const {
    if (closed) return true;
    return started && std::none_of(seats.begin(), seats.end(), [](const Seat& s) { return s.until == never; });
}

std::vector<int> NetRelay::getConnectedPlayers() const {
    std::vector<int> connected;
    // Before the start a seat counts once welcomed; after it, as long as the player has not left.
    for (std::size_t p = 0; p < seats.size(); ++p)
        if (started ? seats[p].until == never : seats[p].welcomed) connected.push_back(static_cast<int>(p));
    return connected;
}

// The latest step for which the turns of the players still here have come. With last turns 12 and
// 9 and a third player gone after 7, that is 9; once they have all left, it is 12.
std::int64_t NetRelay::getStep() const {
    if (!started) return 0;
    std::int64_t step = never, last = startStep;
    for (const Seat& seat : seats) {
        if (seat.until == never) step = std::min(step, seat.lastTurn);
        last = std::max(last, seat.lastTurn);
    }
    // Every player left: the last step any of them had.
    return step == never ? last : step;
}

// Whether the player had a part in the step: after the start and before the step it left at. With
// a start after step 100 and a last turn of 150, until is 151 and steps 101 to 150 count. The
// player must be a valid seat index.
bool NetRelay::inMatch(int player, std::int64_t step) const {
    return started && startStep < step && step < seats[static_cast<std::size_t>(player)].until;
}

// -1 for a peer without a seat, such as a refused one. A player that left is not found either,
// since dropPeer clears its pointer; that matters because ENet reuses its peer slots for new
// connections.
int NetRelay::seatOf(const ENetPeer* peer) const {
    for (std::size_t p = 0; p < seats.size(); ++p)
        if (seats[p].peer == peer) return static_cast<int>(p);
    return -1;
}

void NetRelay::sendToPlayers(const proto::Message& message, int except) {
    // A welcomed seat has a peer: handleHello sets the two together and dropPeer clears them
    // together.
    for (std::size_t p = 0; p < seats.size(); ++p)
        if (seats[p].welcomed && static_cast<int>(p) != except) sendTo(seats[p].peer, message);
}

void NetRelay::service(int waitMs) {
    if (!enet) return;
    ENetEvent event;
    // A negative wait cast to unsigned would become one of weeks: -1 gives about 49 days.
    int wait = std::max(waitMs, 0);
    // The first call may sleep on the socket; the others only take what already came.
    while (enet && enet_host_service(enet, &event, static_cast<enet_uint32>(wait)) > 0) {
        wait = 0;
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            net_link::applyTimeout(event.peer, settings.timeoutSeconds);
            event.peer->data = nullptr;
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            const std::string bytes(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
            // Freed before the message is handled, which works on the copy and may disconnect the
            // peer.
            enet_packet_destroy(event.packet);
            handlePacket(event.peer, bytes.data(), bytes.size());
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
            // ENet has already reset the peer, so dropPeer only has the seat to deal with. An
            // empty reason logs no warning.
            dropPeer(event.peer, "");
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    // Sends what the handlers queued now instead of at the next call.
    if (enet) enet_host_flush(enet);
}

// Decodes a packet and sorts it by the sender's standing: a peer without a seat may only say
// hello, and a seated one may send only turns and hashes, once the match has started. Anything
// else costs it the connection.
void NetRelay::handlePacket(ENetPeer* peer, const char* data, std::size_t size) {
    proto::Message message;
    try {
        message = proto::decode(data, size);
    } catch (const proto::ProtocolError& e) {
        return dropPeer(peer, std::string("a malformed message (") + e.what() + ")");
    }
    const int player = seatOf(peer);
    if (const auto* hello = std::get_if<proto::Hello>(&message)) {
        if (player >= 0) return dropPeer(peer, "a second hello");
        return handleHello(peer, *hello);
    }
    if (player < 0 || !started) return dropPeer(peer, "a message before its hello was accepted or the match started");
    if (const auto* turn = std::get_if<proto::Turn>(&message)) {
        handleTurn(player, *turn);
    } else if (const auto* hash = std::get_if<proto::Hash>(&message)) {
        if (hash->player != player) return dropPeer(peer, "a hash for another player");
        const std::int64_t lastTurn = seats[static_cast<std::size_t>(player)].lastTurn;
        // A player cannot have finished a step before sending its own turn for it. With a last
        // turn of 120 and an interval of 50, a hash for 100 is taken, while 150 (too late) and 110
        // (no multiple) are not.
        if (hash->step > lastTurn || hash->step % settings.hashInterval != 0)
            return dropPeer(peer, "a hash for step " + std::to_string(hash->step) + ", which it cannot have run");
        storeHash(*hash);
    } else {
        dropPeer(peer, "a message only the host sends");
    }
}

// Returns why the peer cannot play, or an empty string when it can. The version and build are
// compared before the match's own data. An identity or seed missing from the settings is fixed by
// the first player seated, through reference.
std::string NetRelay::refusalOf(const proto::Hello& hello) const {
    if (hello.protocol != proto::version)
        return "protocol version " + std::to_string(hello.protocol) + " differs from the relay's " + std::to_string(proto::version);
    if (hello.build != proto::engineBuild())
        return "engine build '" + hello.build + "' differs from the relay's '" + proto::engineBuild() + "'";
    if (started) return "the match has started, and a relay has no snapshot to give a late joiner";
    if (settings.gameId && hello.gameId != *settings.gameId)
        return "game identity '" + hello.gameId + "' differs from the relay's '" + *settings.gameId + "'";
    if (settings.seed && hello.seed != *settings.seed)
        return "seed " + std::to_string(hello.seed) + " differs from the relay's " + std::to_string(*settings.seed);
    if (reference) {
        if (hello.gameId != reference->gameId)
            return "game identity '" + hello.gameId + "' differs from the other players' '" + reference->gameId + "'";
        if (hello.seed != reference->seed)
            return "seed " + std::to_string(hello.seed) + " differs from the other players' " + std::to_string(reference->seed);
        // Players must start from the same state, as nothing here could bring one of them to
        // another's.
        if (hello.step != reference->step || hello.stateHash != reference->stateHash)
            return "its simulation (step " + std::to_string(hello.step) + ") differs from the other players' (step " +
                   std::to_string(reference->step) + "), and a relay has no snapshot to give";
    }
    return "";
}

void NetRelay::handleHello(ENetPeer* peer, const proto::Hello& hello) {
    std::string reason = refusalOf(hello);
    int seat = -1;
    // Takes the lowest free seat, and looks for none once there is a reason to refuse.
    for (std::size_t p = 0; p < seats.size() && seat < 0 && reason.empty(); ++p)
        if (!seats[p].peer) seat = static_cast<int>(p);
    if (reason.empty() && seat < 0) reason = "the match is full (" + std::to_string(settings.players) + " players)";
    if (!reason.empty()) {
        logLine(LogLevel::Warning, "Refused a peer from " + peerName(peer) + ": " + reason);
        sendTo(peer, proto::Refuse{reason});
        // Disconnects only after the queued Refuse has gone out; disconnecting at once would
        // discard it.
        enet_peer_disconnect_later(peer, 0);
        return;
    }
    // Later joiners are measured against this hello, even if its sender leaves, until dropPeer
    // finds no one seated.
    if (!reference) reference = hello;
    seats[static_cast<std::size_t>(seat)] = Seat{peer, true, hello};
    proto::Welcome welcome;
    welcome.player = static_cast<std::uint8_t>(seat);
    welcome.players = static_cast<std::uint8_t>(settings.players);
    welcome.inputDelay = static_cast<std::uint16_t>(settings.inputDelay);
    welcome.hashInterval = static_cast<std::uint16_t>(settings.hashInterval);
    // Queued before startMatch can send Start: the channel keeps order, so a player knows its seat
    // before the match begins.
    sendTo(peer, welcome);
    logLine(LogLevel::Info, "Player " + std::to_string(seat) + " joined from " + peerName(peer));
    if (std::all_of(seats.begin(), seats.end(), [](const Seat& s) { return s.welcomed; })) startMatch();
}

void NetRelay::startMatch() {
    started = true;
    // refusalOf let in only players at this same step, so one hello speaks for them all.
    startStep = reference->step;
    proto::Start start;
    start.step = startStep;
    for (std::size_t p = 0; p < seats.size(); ++p) {
        // Makes startStep + 1 the first turn that handleTurn accepts, the same step as the
        // member's since.
        seats[p].lastTurn = startStep;
        start.members.push_back({static_cast<std::uint8_t>(p), startStep + 1});
    }
    sendToPlayers(start);
    logLine(LogLevel::Info, "The match of " + std::to_string(settings.players) + " players starts after step " +
                                std::to_string(startStep));
}

// Turns must come without gaps or repeats: after step 7 only step 8 is accepted. lastTurn thus
// means that every turn up to it has arrived, which getStep and dropPeer rely on. The commands are
// passed on without being looked at.
void NetRelay::handleTurn(int player, const proto::Turn& turn) {
    Seat& seat = seats[static_cast<std::size_t>(player)];
    if (turn.player != player) return dropPeer(seat.peer, "a turn for another player");
    if (turn.step != seat.lastTurn + 1)
        return dropPeer(seat.peer, "a turn for step " + std::to_string(turn.step) + " where step " +
                                       std::to_string(seat.lastTurn + 1) + " was due");
    seat.lastTurn = turn.step;
    sendToPlayers(turn, player);
}

void NetRelay::storeHash(const proto::Hash& hash) {
    // inMatch is false for everyone at such a step, so the comparison would wait for nobody and
    // run on a single hash.
    if (hash.step <= startStep) return;
    hashes[hash.step][hash.player] = hash;
    compareHashes(hash.step);
}

// Compares a step once nobody still in the match owes a hash for it. It runs when a hash arrives
// and again when a player leaves, since either can complete the set.
void NetRelay::compareHashes(std::int64_t step) {
    auto found = hashes.find(step);
    if (found == hashes.end()) return;
    const auto& byPlayer = found->second;
    // Waits for the players still here; one that left is compared if its hash came.
    for (std::size_t p = 0; p < seats.size(); ++p)
        if (inMatch(static_cast<int>(p), step) && seats[p].until == never && !byPlayer.count(static_cast<int>(p))) return;
    // Against the first player that had one: the relay has no hash of its own.
    const std::string report = net_link::desyncReport(step, byPlayer, byPlayer.begin()->first, {});
    // Has to come before the erase: byPlayer refers into the entry that is removed.
    const std::vector<std::uint64_t> list = net_link::hashList(byPlayer, settings.players);
    hashes.erase(found);
    ++hashesCompared;
    // A difference is recorded and announced to the players, but the match goes on.
    if (report.empty()) return;
    desyncSteps.push_back(step);
    lastDesyncReport = report;
    logLine(LogLevel::Warning, report);
    sendToPlayers(proto::Desync{step, list, report});
}

// Cuts a peer off and settles its seat, whether it broke a rule or its connection ended. Before
// the start the seat is emptied for another; afterwards it stays that player's, marked with the
// step it left at.
void NetRelay::dropPeer(ENetPeer* peer, const std::string& reason) {
    const int player = seatOf(peer);
    if (!reason.empty()) logLine(LogLevel::Warning, "Dropped the peer at " + peerName(peer) + ": " + reason);
    // ENet raises no disconnect event after this call, so the seat must be released here and now.
    if (peer->state != ENET_PEER_STATE_DISCONNECTED) enet_peer_disconnect_now(peer, 0);
    if (player < 0) return;
    Seat& seat = seats[static_cast<std::size_t>(player)];
    if (!started) {
        // Before the start the seat is free again, for anyone agreeing with who is seated.
        seat = Seat{};
        // With nobody seated the next hello may bring another seed, identity or state.
        if (std::none_of(seats.begin(), seats.end(), [](const Seat& s) { return s.welcomed; })) reference.reset();
        return;
    }
    seat.peer = nullptr;
    seat.welcomed = false;
    if (seat.until != never) return;
    // Every turn of it went out before this: no player runs a step it lacks.
    seat.until = seat.lastTurn + 1;
    left.emplace_back(player, seat.until);
    logLine(LogLevel::Info, "Player " + std::to_string(player) + " leaves at step " + std::to_string(seat.until));
    // Follows the player's last turn on the ordered channel. After a last turn of 150 the others
    // read 151, the first step without it.
    sendToPlayers(proto::Left{static_cast<std::uint8_t>(player), seat.until});
    // A comparison that waited for its hash may be complete now.
    std::vector<std::int64_t> pending;
    // The steps are copied first because compareHashes erases entries from hashes, which would
    // break a loop over it.
    for (const auto& entry : hashes) pending.push_back(entry.first);
    for (std::int64_t s : pending) compareHashes(s);
}
