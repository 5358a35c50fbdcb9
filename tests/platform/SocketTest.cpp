// The socket layer of the long connection, over real loopback sockets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/Socket.h"
#include "Eventually.h"
#include "ThreadSyscall.h"

using namespace kalvor;

namespace {

// A listening socket on 127.0.0.1 with a free port.
struct Listener {
    // Binds port 0 on loopback so the kernel picks a free port, then reads the port back with
    // getsockname. Failures are reported with EXPECT, so construction goes on.
    explicit Listener(int backlog = 8)
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd, backlog), 0);
        socklen_t size = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~Listener() { close(fd); }
    int Accept() { return accept(fd, nullptr, nullptr); }

    int fd = -1;
    unsigned short port = 0;
};

// Pairs a client made by SocketCreateTcp with a raw accepted server socket. The listener is
// declared first, so it is built before the constructor body connects to it.
struct Connected {
    Connected()
    {
        client = SocketCreateTcp();
        EXPECT_TRUE(SocketConnect(client, "127.0.0.1", listener.port, 5000));
        server = listener.Accept();
    }
    ~Connected()
    {
        SocketClose(client);
        if (server >= 0) close(server);
    }
    Listener listener;
    int client = -1;
    int server = -1;
};

}  // namespace

// Connect runs on a blocking and a non-blocking socket and must leave O_NONBLOCK as it found it;
// the receive behaviour then confirms the mode in use.
TEST(Socket, ConnectsAndKeepsTheBlockingMode)
{
    Listener listener;
    for (bool nonBlocking : {false, true}) {
        int fd = SocketCreateTcp();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SocketSetNonBlocking(fd, nonBlocking));
        ASSERT_TRUE(SocketConnect(fd, "127.0.0.1", listener.port, 5000));
        int accepted = listener.Accept();
        EXPECT_GE(accepted, 0);
        EXPECT_EQ((fcntl(fd, F_GETFL) & O_NONBLOCK) != 0, nonBlocking);
        char byte = 0;
        if (nonBlocking) {
            // Nothing sent yet: the receive returns at once.
            EXPECT_EQ(SocketReceive(fd, &byte, 1), kSocketWouldBlock);
            (void)!write(accepted, "z", 1);
            EXPECT_EQ(SocketWaitReadable(fd, 5000), 1);
            EXPECT_EQ(SocketReceive(fd, &byte, 1), 1);
        } else {
            // The receive waits for the byte written a little later (the
            // delay only makes the wait likely; the mode is checked above).
            std::thread writer([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                (void)!write(accepted, "z", 1);
            });
            EXPECT_EQ(SocketReceive(fd, &byte, 1), 1);
            writer.join();
        }
        EXPECT_EQ(byte, 'z');
        close(accepted);
        SocketClose(fd);
    }
}

TEST(Socket, ConnectFailuresSetTheError)
{
    int port;
    {
        // The listener closes at the end of this block, so a connect to its port is refused.
        Listener gone;
        port = gone.port;
    }
    // Each case checks SocketLastError after a failed connect: ECONNREFUSED on the closed port,
    // and EINVAL for an empty, unresolvable or malformed address.
    struct Case {
        const char* address;
        int port;
        int error;
    } const cases[] = {
        {"127.0.0.1", port, ECONNREFUSED},
        {"", 80, EINVAL},               // no address: nothing is attempted
        {"host.invalid", 80, EINVAL},
        {"127.0.0.1.5", 80, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        int fd = SocketCreateTcp();
        EXPECT_FALSE(SocketConnect(fd, c.address, static_cast<unsigned short>(c.port), 5000));
        EXPECT_EQ(SocketLastError(), c.error);
        SocketClose(fd);
    }
}

TEST(Socket, ConnectGivesUpAtItsLimit)
{
    // A listener whose queue is full drops further connection requests, so
    // a connect to it neither succeeds nor fails on its own.
    Listener listener(0);
    std::vector<int> queued;
    bool stalled = false;
    // Connects are queued until one stalls, with at most 16 attempts and a 300 ms limit each. A
    // stalled connect must end with ETIMEDOUT after at least 250 ms and under 3 s.
    for (int i = 0; i < 16 && !stalled; ++i) {
        int fd = SocketCreateTcp();
        const auto start = std::chrono::steady_clock::now();
        if (SocketConnect(fd, "127.0.0.1", listener.port, 300)) {
            queued.push_back(fd);
            continue;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(SocketLastError(), ETIMEDOUT);
        EXPECT_GE(took, std::chrono::milliseconds(250));
        EXPECT_LT(took, std::chrono::seconds(3));
        stalled = true;
        SocketClose(fd);
    }
    for (int fd : queued) SocketClose(fd);
    // When no attempt stalled, the limit could not be reached here, so the test is skipped instead
    // of failed.
    if (!stalled) GTEST_SKIP() << "this kernel accepted every queued connection";
}

// 8 MiB goes out from a non-blocking client while the reader starts 100 ms late, so the buffers
// fill. SocketSendAll must wait and resume until every byte is out, and it returns the count sent.
TEST(Socket, SendAllGetsEveryByteThroughAFullBuffer)
{
    Connected pair;
    ASSERT_TRUE(SocketSetNonBlocking(pair.client, true));
    const std::string data(8 * 1024 * 1024, 'k');
    std::string received;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));   // let the buffers fill first
        char block[65536];
        while (received.size() < data.size()) {
            ssize_t n = read(pair.server, block, sizeof block);
            if (n <= 0) break;
            received.append(block, static_cast<size_t>(n));
        }
    });
    EXPECT_EQ(SocketSendAll(pair.client, data.data(), data.size(), 5000), data.size());
    reader.join();
    EXPECT_EQ(received, data);
}

// A send after the peer closed must fail with EPIPE or ECONNRESET without raising SIGPIPE, whose
// default action would end the test process.
TEST(Socket, SendToAClosedPeerFailsWithoutASignal)
{
    Connected pair;
    close(pair.server);
    pair.server = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string data(1024 * 1024, 'p');
    // The first write may still be taken; the connection reset fails a later one.
    size_t sent = data.size();
    // Up to five 1 MiB sends; the loop stops at the first one that returns less than the full
    // size.
    for (int i = 0; i < 5 && sent == data.size(); ++i) sent = SocketSendAll(pair.client, data.data(), data.size(), 1000);
    EXPECT_LT(sent, data.size());
    EXPECT_TRUE(SocketLastError() == EPIPE || SocketLastError() == ECONNRESET) << SocketLastError();
}

// Bytes sent before the close arrive first, as a count of 2. Then a receive returns 0 for the
// orderly close, which differs from kSocketWouldBlock.
TEST(Socket, ReceiveReportsThePeersClose)
{
    Connected pair;
    ASSERT_TRUE(SocketSetNonBlocking(pair.client, true));
    (void)!write(pair.server, "ab", 2);
    close(pair.server);
    pair.server = -1;
    char block[8];
    ASSERT_EQ(SocketWaitReadable(pair.client, 5000), 1);
    EXPECT_EQ(SocketReceive(pair.client, block, sizeof block), 2);
    EXPECT_EQ(SocketReceive(pair.client, block, sizeof block), 0);
}

// True when the thread of this process is blocked in poll().
bool SleepsInPoll(long thread)
{
#ifdef SYS_poll
    // Where SYS_poll exists, both poll and ppoll count as the wait; otherwise only ppoll.
    return kalvortest::SleepsIn(thread, {SYS_poll, SYS_ppoll});
#else
    return kalvortest::SleepsIn(thread, {SYS_ppoll});
#endif
}

// A waiter blocks in SocketWaitReadable with a 20 s limit, and SocketShutdown from this thread
// must wake it within 2 s. The wait then reports readable (1) and the receive sees end of stream
// (0). waited and received start at -2 and -3, so results that were never set cannot pass.
TEST(Socket, ShutdownWakesAWaitInAnotherThread)
{
    Connected pair;
    ASSERT_TRUE(SocketSetNonBlocking(pair.client, true));
    int waited = -2, received = -3;
    std::atomic<long> waiterThread{0};
    std::thread waiter([&] {
        waiterThread = syscall(SYS_gettid);
        waited = SocketWaitReadable(pair.client, 20000);
        char byte;
        received = SocketReceive(pair.client, &byte, 1);
    });
    // The shutdown must find the waiter asleep in its wait, not before it.
    const bool asleep = kalvortest::Eventually([&] { return waiterThread != 0 && SleepsInPoll(waiterThread); });
    const auto start = std::chrono::steady_clock::now();
    SocketShutdown(pair.client);
    waiter.join();
    EXPECT_TRUE(asleep);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(waited, 1);
    EXPECT_EQ(received, 0);
}

TEST(Socket, WaitReadableTimesOut)
{
    Connected pair;
    // Nothing was sent, so a 30 ms wait returns 0 for a timeout.
    EXPECT_EQ(SocketWaitReadable(pair.client, 30), 0);
}
