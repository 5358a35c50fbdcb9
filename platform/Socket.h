// A small layer over POSIX TCP sockets for the long connection: create,
// connect with a time limit, non-blocking mode, send everything, receive,
// wait until readable, shut down and close. Descriptors are plain ints; -1
// means "no socket" (0 is a valid descriptor).
#pragma once

#include <cstddef>

namespace kalvor {

constexpr int kInvalidSocket = -1;

// Results of SocketReceive besides a byte count.
constexpr int kSocketWouldBlock = -2;   // nothing available yet on a non-blocking socket
constexpr int kSocketError = -1;

// A new IPv4 TCP socket (close-on-exec), or kInvalidSocket with SocketLastError set.
int SocketCreateTcp();

// Connects to address:port, giving up after timeoutMs milliseconds. The
// address is a dotted IPv4 text as inet_addr reads it; a text that is not one
// fails at once with EINVAL, before anything is sent. The socket's blocking
// mode is the same afterwards as before. False with SocketLastError set.
bool SocketConnect(int fd, const char* address, unsigned short port, int timeoutMs);

bool SocketSetNonBlocking(int fd, bool nonBlocking);

// Sends all size bytes, also on a non-blocking socket (waiting while the send
// buffer is full, at most timeoutMs for each wait). Never raises SIGPIPE.
// Returns the bytes sent: size on success, less (SocketLastError set) when the
// connection failed or stayed full for too long.
size_t SocketSendAll(int fd, const char* data, size_t size, int timeoutMs);

// One receive of at most size bytes: the count, 0 when the peer has closed the
// connection, kSocketWouldBlock when nothing is available yet (or a signal
// interrupted the call), kSocketError otherwise.
int SocketReceive(int fd, char* buffer, int size);

// Waits until fd is readable, has hung up or failed: 1; 0 after timeoutMs; -1 on error.
int SocketWaitReadable(int fd, int timeoutMs);

// Ends both directions without releasing the descriptor: a receive or wait in
// another thread returns at once. The descriptor stays reserved until
// SocketClose, so it cannot be reused while that thread still holds it.
void SocketShutdown(int fd);
void SocketClose(int fd);

// errno of the last failing call of this thread.
int SocketLastError();

}  // namespace kalvor
