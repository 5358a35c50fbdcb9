/*
 * Wraps POSIX calls for IPv4 TCP sockets: creating them, connecting within a time limit, sending a
 * whole buffer, single receives and readiness waits. Every timed step goes through WaitFor, which
 * polls one descriptor against a steady-clock deadline. Failures are reported in errno, which
 * SocketLastError returns.
 */
#include "Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kalvor {

namespace {

// Waits for events on fd; 1 ready, 0 timeout, -1 error. Restarts after signals
// with the time that is left.
int WaitFor(int fd, short events, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // A negative timeout becomes 0, so the wait polls only once.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // The time left is worked out again on each turn, so a signal does not restart the full
        // timeout.
        long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0) left = 0;
        pollfd entry{fd, events, 0};
        // A hang-up or error on fd also counts as ready; the caller's next call shows which it
        // was.
        int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready > 0) return 1;
        if (ready == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

}  // namespace

int SocketCreateTcp()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return fd >= 0 ? fd : kInvalidSocket;
}

bool SocketSetNonBlocking(int fd, bool nonBlocking)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    // When the flags already match, the second fcntl is skipped.
    return wanted == flags || fcntl(fd, F_SETFL, wanted) == 0;
}

bool SocketConnect(int fd, const char* address, unsigned short port, int timeoutMs)
{
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    // inet_aton takes every form inet_addr takes; a text it refuses gets no
    // connection attempt at all, rather than one to the broadcast address.
    if (!address || inet_aton(address, &remote.sin_addr) == 0) {
        errno = EINVAL;
        return false;
    }

    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    // Connecting without blocking lets the wait have a limit.
    if (!(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;

    bool ok = false;
    int error = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0) {
        ok = true;
    } else if (errno == EINPROGRESS || errno == EINTR) {
        int ready = WaitFor(fd, POLLOUT, timeoutMs);
        if (ready > 0) {
            socklen_t size = sizeof error;
            // Writability only means the attempt ended; SO_ERROR tells whether it succeeded, for
            // example ECONNREFUSED.
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
            ok = error == 0;
        } else {
            error = ready == 0 ? ETIMEDOUT : errno;
        }
    } else {
        error = errno;
    }

    // The flags are restored before errno is set, so this fcntl cannot overwrite the connect
    // error.
    if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags);
    if (!ok) errno = error;
    return ok;
}

size_t SocketSendAll(int fd, const char* data, size_t size, int timeoutMs)
{
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int ready = WaitFor(fd, POLLOUT, timeoutMs);
            if (ready > 0) continue;
            // Each full send buffer gets its own timeoutMs, so the whole send can take longer than
            // that; a failed poll keeps poll's errno.
            if (ready == 0) errno = ETIMEDOUT;
        }
        break;
    }
    return sent;
}

int SocketReceive(int fd, char* buffer, int size)
{
    if (size <= 0) return 0;
    ssize_t n = recv(fd, buffer, static_cast<size_t>(size), 0);
    if (n >= 0) return static_cast<int>(n);
    // EINTR is reported as kSocketWouldBlock, so the caller just tries again.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kSocketWouldBlock;
    return kSocketError;
}

int SocketWaitReadable(int fd, int timeoutMs)
{
    return WaitFor(fd, POLLIN, timeoutMs);
}

void SocketShutdown(int fd)
{
    // Negative descriptors such as kInvalidSocket are ignored here and in SocketClose.
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

void SocketClose(int fd)
{
    if (fd >= 0) close(fd);
}

int SocketLastError() { return errno; }

}  // namespace kalvor
