// NetRelay: a lockstep match without a simulation of its own. Every player joins the relay as
// it would join a host; the relay seats them (players 0 to N-1), starts the match when every
// seat is taken, forwards each turn to the other players, compares the state hashes the players
// send and tells every player when a player leaves (the same step for all) or a hash differs.
// It serves players that cannot reach each other directly and stands as a dedicated server.
// Having no simulation, it has no snapshot to give: it refuses joiners once the match started,
// and a desync is reported to every player but not resynced.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/net_protocol.h"

struct _ENetHost;
struct _ENetPeer;

class NetRelay {
public:
    struct Settings {
        int port = 0;
        int players = 2;
        std::string address = "0.0.0.0";
        // Empty: the first joiner's identity and seed are the match's.
        std::optional<std::string> gameId;
        std::optional<std::uint64_t> seed;
        int inputDelay = 4;
        int hashInterval = 30;
        double timeoutSeconds = 10.0;
    };
    // Listens at once. std::invalid_argument for a setting out of range, std::runtime_error when
    // the port cannot be bound.
    explicit NetRelay(const Settings& settings);
    ~NetRelay();
    NetRelay(const NetRelay&) = delete;
    NetRelay& operator=(const NetRelay&) = delete;

    // Handles what came in, waiting up to `waitMs` for the first event.
    void service(int waitMs);
    // Closes every link: the players see the relay gone.
    void close();

    int getPort() const { return settings.port; }
    int getPlayers() const { return settings.players; }
    bool isStarted() const { return started; }
    // The match started and every player has left it (or the relay was closed).
    bool isFinished() const;
    std::vector<int> getConnectedPlayers() const;
    // The last step whose turns every player in the match sent (the match's progress).
    std::int64_t getStep() const;
    std::int64_t getHashesCompared() const { return hashesCompared; }
    const std::vector<std::int64_t>& getDesyncSteps() const { return desyncSteps; }
    const std::string& getLastDesyncReport() const { return lastDesyncReport; }
    // (player, step from which it has no turn), in the order they left.
    const std::vector<std::pair<int, std::int64_t>>& getLeft() const { return left; }

private:
    static constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
    struct Seat {
        _ENetPeer* peer = nullptr;
        bool welcomed = false;
        net_protocol::Hello hello;
        // Once the match started: the first step without a turn of it, and the last with one.
        std::int64_t until = never;
        std::int64_t lastTurn = 0;
    };

    void handlePacket(_ENetPeer* peer, const char* data, std::size_t size);
    void handleHello(_ENetPeer* peer, const net_protocol::Hello& hello);
    std::string refusalOf(const net_protocol::Hello& hello) const;
    void startMatch();
    void handleTurn(int player, const net_protocol::Turn& turn);
    void storeHash(const net_protocol::Hash& hash);
    void compareHashes(std::int64_t step);
    void dropPeer(_ENetPeer* peer, const std::string& reason);
    void sendToPlayers(const net_protocol::Message& message, int except = -1);
    int seatOf(const _ENetPeer* peer) const;
    bool inMatch(int player, std::int64_t step) const;

    Settings settings;
    _ENetHost* enet = nullptr;
    std::vector<Seat> seats;
    bool started = false;
    bool closed = false;
    std::int64_t startStep = 0;
    // The first accepted joiner's: every other joiner must agree with it.
    std::optional<net_protocol::Hello> reference;
    std::map<std::int64_t, std::map<int, net_protocol::Hash>> hashes;
    std::int64_t hashesCompared = 0;
    std::vector<std::int64_t> desyncSteps;
    std::string lastDesyncReport;
    std::vector<std::pair<int, std::int64_t>> left;
};
