// NetSession: a match of several processes kept in deterministic lockstep over ENet. Each peer
// runs the same simulation; only commands travel. A command sent at step s runs on every peer at
// step s + inputDelay, inside that step and before the components made after the session, and a
// peer runs no step before it has every member's turn (its commands, or none) for that step: the
// session holds the window's next step meanwhile (Component::holdsNextStep), servicing the
// network and sleeping on its socket. The host relays every turn to the others, decides when a
// player joins or leaves, compares the state hashes the peers exchange and, on a difference,
// sends its snapshot for every other peer to restore.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/delegate.h"
#include "net/net_protocol.h"

struct _ENetHost;
struct _ENetPeer;

// What the session needs from the script layer: the script's callables and the snapshots, whose
// bytes only that layer makes and reads.
class NetEvents {
public:
    virtual ~NetEvents() = default;
    virtual void command(int player, std::int64_t step, const std::string& payload) = 0;
    virtual void playerJoined(int player) = 0;
    virtual void playerLeft(int player) = 0;
    virtual void desync(std::int64_t step, const std::vector<std::uint64_t>& hashes) = 0;
    // The window's snapshot as bytes (Snapshot.toBytes).
    virtual std::string snapshot(Window& window) = 0;
    // Restores such bytes, from the network: called between frames.
    virtual void restore(Window& window, const std::string& bytes) = 0;
};

class NetSession : public Component {
public:
    explicit NetSession(std::shared_ptr<Window> window);
    ~NetSession() override;

    // Hosts a match of `players` (2 to 16) on UDP `port` of `address`, as player 0. The match
    // starts once every seat is taken; until then the window's steps are held. std::invalid_argument
    // for values out of range, std::runtime_error when the port cannot be bound or the session
    // already plays.
    void host(int port, int players, const std::string& address);
    // Joins the match hosted at address:port, waiting up to `timeout` seconds for the host's
    // answer. std::runtime_error with the host's reason when it refuses, or when it does not answer.
    void join(const std::string& address, int port);
    // Runs `payload` on every peer at simulationStep + inputDelay (or the first step whose turn is
    // still open). std::invalid_argument beyond maxPayload bytes or maxCommandsPerTurn commands in
    // one turn; std::runtime_error outside a match.
    void send(const std::string& payload);
    // Leaves the match: the others see this player leave.
    void leave();
    // For tests of the host's checks: sends `bytes` to the host as they are.
    void sendRaw(const std::string& bytes);

    int getPlayerIndex() const { return me; }
    int getPlayers() const { return players; }
    std::vector<int> getConnectedPlayers() const;
    bool isHost() const { return role == Role::Host; }
    bool isStarted() const { return started; }
    int getInputDelay() const { return inputDelay; }
    void setInputDelay(int steps);
    int getHashInterval() const { return hashInterval; }
    void setHashInterval(int steps);
    double getTimeout() const { return timeoutSeconds; }
    void setTimeout(double seconds);
    const std::string& getGameId() const { return gameId; }
    void setGameId(const std::string& id);
    bool resyncOnDesync = true;
    // At the host: once the match started, whether the steps wait while a seat is free (a player
    // left) until a late joiner takes it, instead of playing on with fewer players.
    bool holdWhileSeatFree = false;
    // The report of the last desync: which players and components differed.
    const std::string& getLastDesyncReport() const { return lastDesyncReport; }

    struct Stats {
        // Milliseconds; -1 for a player this peer has no link to, 0 for itself.
        std::vector<int> roundTrip;
        std::int64_t stepsWaited = 0;
        double bytesSentPerSecond = 0.0;
        double bytesReceivedPerSecond = 0.0;
    };
    Stats getStats() const;

    bool holdsNextStep(int maxWaitMs) override;
    void updateSimulation(int msSimulationStep) override;
    void update(int msElapsed, Camera* camera) override;

    std::shared_ptr<NetEvents> events;
    Delegate onCommand, onDesync, onPlayerJoined, onPlayerLeft;

private:
    enum class Role { Idle, Host, Client };
    static constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
    // How many run steps' turns are kept: a snapshot from the host may take a peer back that far.
    static constexpr std::int64_t historySteps = 1024;
    struct Member {
        std::int64_t since = 0;
        std::int64_t until = never;
        // The last step whose turn came in.
        std::int64_t lastTurn = 0;
        bool inMatch(std::int64_t step) const { return since <= step && step < until; }
    };
    // A connected peer of the host, by player index once its Hello was accepted.
    struct Link {
        _ENetPeer* peer = nullptr;
        bool welcomed = false;
        net_protocol::Hello hello;
    };

    Window& window();
    void requireIdle() const;
    void openHost(const std::string& address, int port, std::size_t peers);
    void sendToClients(const net_protocol::Message& message, int except = -1);
    // Services the network: waits up to `waitMs` for the first event.
    void service(int waitMs);
    void handlePacket(_ENetPeer* peer, const char* data, std::size_t size);
    void handleAtHost(int player, _ENetPeer* peer, const net_protocol::Message& message);
    void handleAtClient(const net_protocol::Message& message);
    void handleHello(_ENetPeer* peer, const net_protocol::Hello& hello);
    std::string refusalOf(const net_protocol::Hello& hello) const;
    void startMatch();
    void admitLate(int player);
    void storeTurn(const net_protocol::Turn& turn);
    void storeHash(const net_protocol::Hash& hash);
    void compareHashes(std::int64_t step);
    void memberLeft(int player, std::int64_t step);
    void dropPeer(_ENetPeer* peer, const std::string& reason);
    void hostGone();
    void closeTurns();
    void exchangeHash();
    bool readyForNextStep() const;
    bool seatFree() const;
    // The window's snapshot as bytes, or empty (and logged) when it cannot be made or is too large.
    std::string hostSnapshot(const std::string& purpose);
    void queueSnapshot(net_protocol::Snapshot snapshot);
    void applySnapshot();
    void forgetOldTurns();
    int playerOf(_ENetPeer* peer) const;
    void shutdown();

    std::weak_ptr<Window> owner;
    Role role = Role::Idle;
    _ENetHost* enet = nullptr;
    _ENetPeer* hostPeer = nullptr;
    std::vector<Link> links;  // at the host, by player
    int me = -1;
    int players = 0;
    int inputDelay = 4;
    int hashInterval = 30;
    double timeoutSeconds = 10.0;
    std::string gameId;
    bool started = false;
    std::int64_t startStep = 0;
    std::map<int, Member> members;
    // Turns by step, then player.
    std::map<std::int64_t, std::map<int, std::vector<std::string>>> turns;
    std::map<std::int64_t, std::vector<std::string>> outgoing;
    std::int64_t closedThrough = 0;
    std::int64_t lastHashed = -1;
    // The host compares no hash of this step or before: the match started or was resynced then.
    std::int64_t hashesFrom = 0;
    // Expires with the session: a restore queued between frames checks it.
    std::shared_ptr<int> lifeToken = std::make_shared<int>(0);
    // At the host: the hashes after each step, by player, and the class names of the components.
    std::map<std::int64_t, std::map<int, net_protocol::Hash>> hashes;
    std::vector<std::string> componentNames;
    std::map<std::int64_t, std::vector<int>> joinedAt, leftAt;
    std::optional<net_protocol::Snapshot> pendingSnapshot;
    std::string lastDesyncReport;
    bool waiting = false;
    std::int64_t stepsWaited = 0;
    // The traffic counted at the start of the current second, and the rates of the last one.
    mutable std::int64_t rateSince = 0;
    mutable std::uint64_t sentAtRate = 0, receivedAtRate = 0;
    mutable double sentRate = 0.0, receivedRate = 0.0;
};
