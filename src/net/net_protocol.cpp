// Messages as bytes: a kind byte, then the fields little-endian (StateWriter), every count and
// length checked on the way back in (StateReader) and against the protocol's bounds.
#include "net/net_protocol.h"

#include <type_traits>

#include "base/state_bytes.h"

namespace net_protocol {

namespace {

// Being noreturn, it may end a function that has to return a value, as in readKind and decode.
[[noreturn]] void fail(const std::string& reason) { throw ProtocolError(reason); }

// The length is checked before the text is copied. The limit is in bytes, not characters.
std::string boundedText(StateReader& in, const char* what) {
    const std::size_t n = in.count();
    if (n > maxTextLength) fail(std::string(what) + " of " + std::to_string(n) + " bytes is longer than " + std::to_string(maxTextLength));
    return std::string(in.skip(n), n);
}

std::uint8_t player(StateReader& in) {
    const std::uint8_t p = in.u8();
    if (p >= maxPlayers) fail("player " + std::to_string(p) + " is not below " + std::to_string(maxPlayers));
    return p;
}

// itemSize is the fewest bytes one encoded item can take, so that the reader can hold the count
// against the bytes left. Callers resize their vectors only with a count that passed both this and
// the protocol's bound.
std::size_t boundedCount(StateReader& in, std::size_t itemSize, std::size_t bound, const char* what) {
    const std::size_t n = in.count(itemSize);
    if (n > bound) fail(std::string(what) + ": " + std::to_string(n) + " is more than " + std::to_string(bound));
    return n;
}

// The bytes carry no field names or tags: each write and the read of the same type must go through
// the fields in the same order and widths.
void write(StateWriter& out, const Hello& m) {
    out.u32(m.protocol);
    out.string(m.build);
    out.u64(m.seed);
    out.string(m.gameId);
    out.i64(m.step);
    out.u64(m.stateHash);
}
// The protocol number and build are only read here. Comparing them is left to the receiver, which
// can then answer with a reason instead of a decoding error.
void read(StateReader& in, Hello& m) {
    m.protocol = in.u32();
    m.build = boundedText(in, "an engine build");
    m.seed = in.u64();
    m.gameId = boundedText(in, "a game identity");
    m.step = in.i64();
    m.stateHash = in.u64();
}

void write(StateWriter& out, const Welcome& m) {
    out.u8(m.player);
    out.u8(m.players);
    // Both 16-bit fields travel as 32 bits; read checks that they fit before narrowing them.
    out.u32(m.inputDelay);
    out.u32(m.hashInterval);
}
void read(StateReader& in, Welcome& m) {
    m.player = player(in);
    m.players = in.u8();
    // Seats count from 0, so player 2 in a match of 2 is refused.
    if (m.players == 0 || m.players > maxPlayers || m.player >= m.players) fail("a match of " + std::to_string(m.players) + " players");
    const std::uint32_t delay = in.u32(), interval = in.u32();
    // Without the upper bound, 65536 would narrow to 0 below.
    if (delay == 0 || delay > 0xFFFF || interval == 0 || interval > 0xFFFF) fail("an input delay or hash interval out of range");
    m.inputDelay = static_cast<std::uint16_t>(delay);
    m.hashInterval = static_cast<std::uint16_t>(interval);
}

void write(StateWriter& out, const Refuse& m) { out.string(m.reason); }
void read(StateReader& in, Refuse& m) { m.reason = boundedText(in, "a reason"); }

void write(StateWriter& out, const Start& m) {
    out.i64(m.step);
    out.count(m.members.size());
    for (const Member& member : m.members) {
        out.u8(member.player);
        out.i64(member.since);
    }
}
void read(StateReader& in, Start& m) {
    m.step = in.i64();
    // A member takes 9 bytes: 1 for the player and 8 for the step.
    m.members.resize(boundedCount(in, 9, maxPlayers, "members"));
    for (Member& member : m.members) {
        member.player = player(in);
        member.since = in.i64();
    }
}

void write(StateWriter& out, const Turn& m) {
    out.u8(m.player);
    out.i64(m.step);
    out.count(m.commands.size());
    for (const std::string& command : m.commands) out.string(command);
}
void read(StateReader& in, Turn& m) {
    m.player = player(in);
    m.step = in.i64();
    // Even an empty command takes the 8 bytes of its length, hence the item size. 64 commands of
    // 4096 bytes with their lengths make 262656 bytes, which maxMessage leaves room for.
    m.commands.resize(boundedCount(in, 8, maxCommandsPerTurn, "commands in a turn"));
    for (std::string& command : m.commands) {
        const std::size_t n = in.count();
        if (n > maxPayload) fail("a command of " + std::to_string(n) + " bytes is larger than " + std::to_string(maxPayload));
        command.assign(in.skip(n), n);
    }
}

void write(StateWriter& out, const Hash& m) {
    out.u8(m.player);
    out.i64(m.step);
    out.u64(m.hash);
    out.values(m.components);
}
void read(StateReader& in, Hash& m) {
    m.player = player(in);
    m.step = in.i64();
    m.hash = in.u64();
    m.components.resize(boundedCount(in, 8, maxComponents, "component hashes"));
    for (std::uint64_t& h : m.components) h = in.u64();
}

void write(StateWriter& out, const Joined& m) {
    out.u8(m.member.player);
    out.i64(m.member.since);
}
void read(StateReader& in, Joined& m) {
    m.member.player = player(in);
    m.member.since = in.i64();
}

void write(StateWriter& out, const Left& m) {
    out.u8(m.player);
    out.i64(m.step);
}
void read(StateReader& in, Left& m) {
    m.player = player(in);
    m.step = in.i64();
}

void write(StateWriter& out, const Desync& m) {
    out.i64(m.step);
    out.values(m.hashes);
    out.string(m.report);
}
void read(StateReader& in, Desync& m) {
    m.step = in.i64();
    m.hashes.resize(boundedCount(in, 8, maxPlayers, "hashes"));
    for (std::uint64_t& h : m.hashes) h = in.u64();
    // A report names components one by one and may outgrow maxTextLength, so it gets the larger
    // bound. The message as a whole must still fit maxMessage, which decode checks.
    const std::size_t n = boundedCount(in, 1, maxMessage, "a report");
    m.report.assign(in.skip(n), n);
}

void write(StateWriter& out, const Snapshot& m) {
    out.i64(m.step);
    out.string(m.bytes);
}
void read(StateReader& in, Snapshot& m) {
    m.step = in.i64();
    // Only the length is checked; the content stays opaque bytes at this level.
    const std::size_t n = boundedCount(in, 1, maxSnapshot, "a snapshot's bytes");
    m.bytes.assign(in.skip(n), n);
}

template <std::size_t I = 0>
Message readKind(std::size_t kind, StateReader& in) {
    if constexpr (I == std::variant_size_v<Message>) {
        fail("unknown message kind " + std::to_string(kind));
    } else {
        if (kind != I) return readKind<I + 1>(kind, in);
        std::variant_alternative_t<I, Message> message;
        read(in, message);
        return message;
    }
}

}  // namespace

// The bounds are not applied here: a message that exceeds one is encoded all the same and refused
// by the receiver's decode.
std::string encode(const Message& message) {
    StateWriter out;
    out.u8(static_cast<std::uint8_t>(message.index()));
    std::visit([&out](const auto& m) { write(out, m); }, message);
    // A member of a local is not moved on return by itself; without the move the bytes would be
    // copied.
    return std::move(out.bytes);
}

Message decode(const char* data, std::size_t size) {
    if (size == 0) fail("an empty message");
    // The extra 64 bytes leave room for a snapshot's kind, step and length (1 + 8 + 8 = 17).
    if (size > maxSnapshot + 64) fail("a message of " + std::to_string(size) + " bytes");
    try {
        StateReader in(data, size);
        const std::uint8_t kind = in.u8();
        Message message = readKind(kind, in);
        if (!std::holds_alternative<Snapshot>(message) && size > maxMessage)
            fail("a message of " + std::to_string(size) + " bytes is larger than " + std::to_string(maxMessage));
        // Bytes left over after the last field make the message malformed too.
        in.expectEnd();
        return message;
    } catch (const ProtocolError&) {
        throw;
    } catch (const StateFormatError& e) {
        // The reader's own errors become ProtocolError, so that callers have one type to catch.
        fail(e.what());
    }
}

const std::string& engineBuild() {
    // The compiler and the moment this file was built: two processes of one build agree, two
    // builds, which may simulate differently, do not.
    static const std::string build = std::string("omraengine ") + __VERSION__ + " " + __DATE__ + " " + __TIME__;
    return build;
}

}  // namespace net_protocol
