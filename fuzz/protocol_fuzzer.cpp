// The lockstep protocol's decoder on arbitrary bytes: what a stranger on the network may send.
// A message that decodes must encode back to the very same bytes (the decoder takes nothing it
// does not check), and anything else must be refused with ProtocolError and nothing else.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/net_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const net_protocol::Message message = net_protocol::decode(bytes);
        if (net_protocol::encode(message) != bytes) std::abort();
    } catch (const net_protocol::ProtocolError&) {
    }
    return 0;
}
