// What the lockstep session and the relay share over ENet: starting the library, addresses, a
// peer's name in the log, sending one message, and the report of hashes that differ.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "net/net_protocol.h"

struct _ENetAddress;
struct _ENetHost;
struct _ENetPeer;

namespace net_link {

// std::runtime_error when ENet cannot start.
void initialiseEnet();
// std::invalid_argument for a port out of 0..65535 or an address that cannot be resolved.
void resolve(_ENetAddress& result, const std::string& address, int port);
// "ip:port" of a peer.
std::string peerName(const _ENetPeer* peer);
// Reliably, on the one channel, in order.
void sendTo(_ENetPeer* peer, const net_protocol::Message& message);
// At most ENet's timeout of `seconds` without an acknowledgement.
void applyTimeout(_ENetPeer* peer, double seconds);

// The hashes after `step` by player, against the reference player's: empty when they agree,
// else the report of who differs in which components (named by `componentNames` where known).
std::string desyncReport(std::int64_t step, const std::map<int, net_protocol::Hash>& byPlayer, int reference,
                         const std::vector<std::string>& componentNames);

// One hash per seat of a match of `players`, 0 where none came.
std::vector<std::uint64_t> hashList(const std::map<int, net_protocol::Hash>& byPlayer, int players);

}  // namespace net_link
