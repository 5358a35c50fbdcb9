// Listening sockets bound to 127.0.0.1 only: the simulator never listens on
// any other address.
#pragma once

#include <cstdint>
#include <string>

namespace devsim {

// A listening TCP socket on 127.0.0.1:port (port 0: a free one). Returns the
// descriptor and sets boundPort, or -1 with error set.
int ListenOnLoopback(std::uint16_t port, std::uint16_t& boundPort, std::string& error);

// Writes all bytes, retrying partial writes; false when the peer is gone.
bool SendAll(int fd, const char* data, std::size_t size);

}  // namespace devsim
