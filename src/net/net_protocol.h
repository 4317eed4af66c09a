// The messages peers of a lockstep match exchange, as bytes and back. Nothing read from the
// network is trusted: decode checks every length and count against the bytes there and against
// the bounds below, and throws ProtocolError for anything else, so that a peer that sends it is
// dropped and no other is disturbed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace net_protocol {

// Raised for bytes that are not a message of this protocol; what() says why.
class ProtocolError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The protocol's version: the host refuses a joiner that speaks another.
constexpr std::uint32_t version = 1;
constexpr std::size_t maxPayload = 4096;
constexpr std::size_t maxCommandsPerTurn = 64;
constexpr int maxPlayers = 16;
constexpr std::size_t maxTextLength = 256;
constexpr std::size_t maxComponents = 4096;
// A turn at most (its commands and their lengths), and any other message but a snapshot.
constexpr std::size_t maxMessage = 32 + maxCommandsPerTurn * (maxPayload + 8);
// A snapshot of the whole simulation: a deflated state of a large match is a few MiB.
constexpr std::size_t maxSnapshot = 64u << 20;

// A joiner's first message: what must be equal on both sides for a match to stay in step.
struct Hello {
    std::uint32_t protocol = version;
    std::string build;
    std::uint64_t seed = 0;
    std::string gameId;
    // Where the joiner's simulation is, so that the host knows whether it must send a snapshot.
    std::int64_t step = 0;
    std::uint64_t stateHash = 0;
};
// One member of a match and the first step it has turns for.
struct Member {
    std::uint8_t player = 0;
    std::int64_t since = 0;
};
// The host's answer to an accepted Hello.
struct Welcome {
    std::uint8_t player = 0;
    std::uint8_t players = 0;
    std::uint16_t inputDelay = 0;
    std::uint16_t hashInterval = 0;
};
// The host's answer to a refused Hello, and the reason.
struct Refuse {
    std::string reason;
};
// The match begins (or, for a late joiner, goes on) after `step`: from then on the members
// below send one turn for every step after their `since`.
struct Start {
    std::int64_t step = 0;
    std::vector<Member> members;
};
// A player's commands for one step, in the order it sent them (empty for a step without any).
struct Turn {
    std::uint8_t player = 0;
    std::int64_t step = 0;
    std::vector<std::string> commands;
};
// A player's state hash after `step`, with each component's share.
struct Hash {
    std::uint8_t player = 0;
    std::int64_t step = 0;
    std::uint64_t hash = 0;
    std::vector<std::uint64_t> components;
};
// A player joins (its first turn is for `step`) or leaves (it has no turn from `step` on).
struct Joined {
    Member member;
};
struct Left {
    std::uint8_t player = 0;
    std::int64_t step = 0;
};
// The hashes after `step` differed: each player's (0 for one that had none) and what differs.
struct Desync {
    std::int64_t step = 0;
    std::vector<std::uint64_t> hashes;
    std::string report;
};
// The host's simulation after `step`, as Snapshot.toBytes makes it.
struct Snapshot {
    std::int64_t step = 0;
    std::string bytes;
};

using Message = std::variant<Hello, Welcome, Refuse, Start, Turn, Hash, Joined, Left, Desync, Snapshot>;

std::string encode(const Message& message);
// ProtocolError for anything encode did not make or that breaks a bound.
Message decode(const char* data, std::size_t size);
inline Message decode(const std::string& bytes) { return decode(bytes.data(), bytes.size()); }

// What identifies this build of the engine in a handshake.
const std::string& engineBuild();

}  // namespace net_protocol
