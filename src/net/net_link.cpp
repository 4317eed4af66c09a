/*
 * Wraps the ENet calls a match needs and turns players' state hashes into a report or a list. A
 * message goes out through sendTo, which encodes it and queues it reliably on channel 0.
 * desyncReport and hashList work on plain maps of hashes and touch no network. The only state kept
 * here is the outcome of starting the library, in initialiseEnet.
 */
#include "net/net_link.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace proto = net_protocol;

namespace net_link {

void initialiseEnet() {
    static std::once_flag once;
    static bool ok = false;
    // Runs a single time even when several threads arrive together. A failure stays in ok, so
    // later calls throw again without a retry.
    std::call_once(once, [] {
        ok = enet_initialize() == 0;
        if (ok) std::atexit(enet_deinitialize);
    });
    if (!ok) throw std::runtime_error("Unable to initialise ENet");
}

void resolve(ENetAddress& result, const std::string& address, int port) {
    // Checked before the cast to 16 bits, which would turn 65536 into 0.
    if (port < 0 || port > 65535) throw std::invalid_argument("The port must be from 0 to 65535, not " + std::to_string(port));
    ENetAddress resolved{};
    resolved.port = static_cast<enet_uint16>(port);
    if (address.empty() || address == "0.0.0.0") resolved.host = ENET_HOST_ANY;
    else if (enet_address_set_host(&resolved, address.c_str()) != 0)
        throw std::invalid_argument("Unknown address '" + address + "'");
    // Written last, so that a throw leaves the caller's address as it was.
    result = resolved;
}

std::string peerName(const ENetPeer* peer) {
    char text[64] = "?";
    enet_address_get_host_ip(&peer->address, text, sizeof text);
    return std::string(text) + ":" + std::to_string(peer->address.port);
}

void sendTo(ENetPeer* peer, const proto::Message& message) {
    const std::string bytes = proto::encode(message);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    // ENet owns the packet once it is queued; when queueing fails it is still ours to free.
    if (packet && enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
}

void applyTimeout(ENetPeer* peer, double seconds) {
    const auto ms = static_cast<enet_uint32>(seconds * 1000.0);
    // With minimum and maximum equal, the retry limit (0 selects ENet's default) no longer affects
    // when the peer is given up.
    enet_peer_timeout(peer, 0, ms, ms);
}

std::string desyncReport(std::int64_t step, const std::map<int, proto::Hash>& byPlayer, int reference,
                         const std::vector<std::string>& componentNames) {
    const auto own = byPlayer.find(reference);
    if (own == byPlayer.end()) return "";
    std::string report;
    for (const auto& [player, hash] : byPlayer) {
        if (hash.hash == own->second.hash) continue;
        report += " player " + std::to_string(player) + " differs from player " + std::to_string(reference) + " in";
        const auto& theirs = hash.components;
        const auto& ours = own->second.components;
        if (theirs.size() != ours.size()) report += " its number of components";
        for (std::size_t i = 0; i < std::min(theirs.size(), ours.size()); ++i)
            if (theirs[i] != ours[i])
                report += " component " + std::to_string(i) + " (" + (i < componentNames.size() ? componentNames[i] : "?") + ")";
        // The total hash differs though the components match, so the difference lies outside them.
        if (theirs.size() == ours.size() && theirs == ours) report += " the window's own state (clock, random draws)";
        report += ";";
    }
    if (report.empty()) return "";
    report.pop_back();
    return "Desync after step " + std::to_string(step) + ":" + report;
}

std::vector<std::uint64_t> hashList(const std::map<int, proto::Hash>& byPlayer, int players) {
    std::vector<std::uint64_t> list(static_cast<std::size_t>(std::max(players, 0)), 0);
    // For 3 players with hashes from 0 and 2 the list is {h0, 0, h2}.
    for (const auto& [player, hash] : byPlayer)
        if (player >= 0 && player < players) list[static_cast<std::size_t>(player)] = hash.hash;
    return list;
}

}  // namespace net_link
