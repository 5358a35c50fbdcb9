/*
 * Serves the long connection on a raw loopback socket. AcceptLoop takes clients and gives each one
 * a Connection with its own reader thread. ReadLoop frames requests by Content-Length with
 * RequestFramer, checks them with CheckUnchallenged, logs them and writes a hand-built HTTP
 * answer. SetSubscribe answers hand out serverAddress values that later requests must name, and
 * they can start pusher threads that write events. PushEvents and PushRaw from other threads count
 * as active pushes, which Stop waits out before closing descriptors. One mutex guards the
 * connection list, subscriptions, counters and stopping flag, and changed wakes waiters on
 * connects, disconnects, push ends and stop.
 */
#include "LongSide.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DeviceApi.h"
#include "DeviceCatalogue.h"
#include "EventMessages.h"
#include "HttpAuth.h"
#include "LoopbackSocket.h"
#include "RequestLog.h"

namespace devsim {
namespace {

// A head without its blank line beyond 64 KiB, or a Content-Length above 16 MiB, gets 413 and the
// connection is closed.
constexpr std::size_t kMaxHeadBytes = 64u << 10;
constexpr std::size_t kMaxBodyBytes = 16u << 20;
// Gap between the pieces of a message written in pieces, so that they leave as separate segments.
constexpr std::chrono::milliseconds kPieceGap{2};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The text of the first CDATA section after the first "serverAddress", as the
// program's receiver reads it.
std::string ServerAddressIn(const std::string& xml) {
    // Only the first "serverAddress" is used. The result is the text between the next "CDATA[" and
    // "]]>", or "" when any marker is missing.
    const std::size_t name = xml.find("serverAddress");
    if (name == std::string::npos) return "";
    const std::size_t cdata = xml.find("CDATA[", name);
    if (cdata == std::string::npos) return "";
    const std::size_t end = xml.find("]]>", cdata + 6);
    if (end == std::string::npos) return "";
    return xml.substr(cdata + 6, end - cdata - 6);
}

}  // namespace

// Skips the request line and matches header names case-insensitively. The first match wins and its
// value is trimmed of spaces and tabs. An absent header returns "", just like an empty one.
std::string HeaderValue(const std::string& head, const std::string& name) {
    const std::string wanted = Lower(name);
    std::size_t lineStart = head.find("\r\n");
    while (lineStart != std::string::npos) {
        lineStart += 2;
        std::size_t lineEnd = head.find("\r\n", lineStart);
        const std::string line = head.substr(lineStart, lineEnd == std::string::npos ? std::string::npos
                                                                                     : lineEnd - lineStart);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && Lower(line.substr(0, colon)) == wanted) {
            std::size_t valueStart = colon + 1;
            while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t')) ++valueStart;
            std::size_t valueEnd = line.size();
            while (valueEnd > valueStart && (line[valueEnd - 1] == ' ' || line[valueEnd - 1] == '\t')) --valueEnd;
            return line.substr(valueStart, valueEnd - valueStart);
        }
        // When lineEnd is npos, the last line has been read and the loop ends.
        lineStart = lineEnd;
    }
    return "";
}

RequestFramer::Result RequestFramer::Next(Request& request) {
    const std::size_t headEnd = buffer.find("\r\n\r\n");
    // A head that still lacks its blank line after 64 KiB is reported TooLarge, so it is not
    // buffered without limit.
    if (headEnd == std::string::npos) return buffer.size() > kMaxHeadBytes ? Result::TooLarge : Result::NeedMore;
    std::string head = buffer.substr(0, headEnd);
    const std::string lengthText = HeaderValue(head, "Content-Length");
    std::size_t length = 0;
    if (!lengthText.empty()) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(lengthText.c_str(), &end, 10);
        // Refuses trailing text such as "12abc", a leading minus (which strtoull would wrap to a
        // huge value) and lengths above the body cap. A missing Content-Length means an empty
        // body.
        if (*end != '\0' || lengthText[0] == '-' || value > kMaxBodyBytes) return Result::TooLarge;
        length = static_cast<std::size_t>(value);
    }
    const std::size_t bodyStart = headEnd + 4;
    // Waits for the whole body: with the blank line ending at 100 and Content-Length 50, the
    // buffer needs at least 154 bytes.
    if (buffer.size() - bodyStart < length) return Result::NeedMore;
    request.head = std::move(head);
    request.body = buffer.substr(bodyStart, length);
    // Removes exactly one request, so a pipelined next request stays at the front for the next
    // call.
    buffer.erase(0, bodyStart + length);
    return Result::Complete;
}

struct LongSide::Connection {
    int fd = -1;
    std::mutex writeMutex;  // one message is written whole before the next
    // Set by a failed write, by the reader's exit, or by Stop; once it is set, Write refuses at
    // once.
    std::atomic<bool> closed{false};
    std::thread reader;
    std::vector<std::thread> pushers;  // touched only by this connection's reader and by Stop
    bool firstEventBodySent = false;  // touched only where pushers are

    // Callers hold writeMutex. The first failed send marks the connection closed, so later writes
    // fail without touching the socket.
    bool Write(const char* data, std::size_t size) {
        if (closed) return false;
        if (!SendAll(fd, data, size)) {
            closed = true;
            return false;
        }
        return true;
    }
};

LongSide::LongSide(const SimulatorOptions& options, HttpAuthenticator& auth, RequestLog& log)
    : options(options), auth(auth), log(log) {}

LongSide::~LongSide() { Stop(); }

bool LongSide::Start(std::uint16_t wantedPort, std::string& error) {
    // listenFd also serves as the started flag that Stop checks.
    listenFd = ListenOnLoopback(wantedPort, port, error);
    if (listenFd < 0) return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
    }
    acceptThread = std::thread(&LongSide::AcceptLoop, this);
    return true;
}

void LongSide::Stop() {
    // Stop before Start, or a second Stop, does nothing.
    if (listenFd < 0) return;
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        // The connections are taken out under the lock. AcceptLoop, seeing stopping, closes any
        // new descriptor itself.
        all.swap(connections);
    }
    // Wakes WaitForClient and any push pausing in PauseUnlessStopping.
    changed.notify_all();
    ::shutdown(listenFd, SHUT_RDWR);  // wakes the accept call
    // The accept thread is joined before the listening descriptor is closed, so accept never runs
    // on a closed or reused number.
    if (acceptThread.joinable()) acceptThread.join();
    ::close(listenFd);
    listenFd = -1;
    for (auto& connection : all) {
        connection->closed = true;
        ::shutdown(connection->fd, SHUT_RDWR);  // wakes its reader; writes in progress fail
    }
    {
        // Pushes of other threads still hold the connections: their
        // descriptors may be closed only once those pushes are over.
        std::unique_lock<std::mutex> lock(mutex);
        // Pushes already begun hold shared pointers and write to these descriptors. Closing them
        // earlier could let a reused descriptor number receive those bytes.
        changed.wait(lock, [this] { return activePushes == 0; });
    }
    // Readers return because their sockets were shut down. Pushers end because their writes fail
    // on closed connections or they see stopping.
    for (auto& connection : all) {
        if (connection->reader.joinable()) connection->reader.join();
        for (auto& pusher : connection->pushers) pusher.join();
        ::close(connection->fd);
    }
}

void LongSide::AcceptLoop() {
    for (;;) {
        // SOCK_CLOEXEC keeps the accepted socket out of child processes.
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            std::lock_guard<std::mutex> lock(mutex);
            // A failure after stopping was set is the expected wake-up caused by Stop's shutdown.
            if (stopping) return;
            // Interrupted or aborted accepts are retried; any other error ends accepting.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);  // split writes go out as they are
        // Each new client first cleans up connections that closed since the last accept. The
        // threads and descriptors of clients that left are then released here rather than only at
        // Stop.
        ReapClosedConnections();

        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Checked again because Stop may have begun after accept returned. A connection added
            // after Stop swapped the list would never be joined or closed.
            if (stopping) {
                ::close(fd);
                return;
            }
            connections.push_back(connection);
            ++accepted;
        }
        if (options.verbose) std::fprintf(stderr, "devsim long: client connected\n");
        changed.notify_all();
        // Started before the reader thread exists, so only this thread touches pushers at this
        // point.
        if (options.autoEvents > 0 && options.autoEventsAfter == EventTrigger::AfterConnect) {
            StartAutoEvents(connection);
        }
        // The reader gets its own shared_ptr copy, which keeps the Connection alive while the
        // reader runs.
        connection->reader = std::thread(&LongSide::ReadLoop, this, connection);
    }
}

// Runs on the accept thread. stable_partition keeps the open connections in accept order.
void LongSide::ReapClosedConnections() {
    std::vector<std::shared_ptr<Connection>> dead;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto split = std::stable_partition(connections.begin(), connections.end(),
                                           [](const auto& connection) { return !connection->closed; });
        dead.assign(split, connections.end());
        connections.erase(split, connections.end());
    }
    for (auto& connection : dead) {
        ::shutdown(connection->fd, SHUT_RDWR);
        if (connection->reader.joinable()) connection->reader.join();
        for (auto& pusher : connection->pushers) pusher.join();
        ::close(connection->fd);
    }
}

void LongSide::ReadLoop(std::shared_ptr<Connection> connection) {
    RequestFramer framer;
    std::vector<char> block(64 * 1024);
    // Reads in 64 KiB blocks. A recv of 0 (the peer closed) or any error other than EINTR ends the
    // loop.
    while (!connection->closed) {
        const ssize_t received = ::recv(connection->fd, block.data(), block.size(), 0);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) break;
        framer.Feed(block.data(), static_cast<std::size_t>(received));

        RequestFramer::Request request;
        RequestFramer::Result result;
        // One recv may complete several requests. All of them are answered in order before the
        // next read.
        while ((result = framer.Next(request)) == RequestFramer::Result::Complete) {
            ReceivedRequest entry;
            entry.side = Side::Long;
            // The request line "POST /SetSubscribe HTTP/1.1" gives method "POST" and path
            // "/SetSubscribe".
            const std::string requestLine = request.head.substr(0, request.head.find("\r\n"));
            const std::size_t space = requestLine.find(' ');
            entry.method = requestLine.substr(0, space);
            if (space != std::string::npos) {
                const std::size_t second = requestLine.find(' ', space + 1);
                entry.path = requestLine.substr(space + 1, second == std::string::npos ? std::string::npos
                                                                                        : second - space - 1);
            }
            entry.authorization = HeaderValue(request.head, "Authorization");
            entry.contentType = HeaderValue(request.head, "Content-Type");
            entry.body = request.body;
            // Always checked, so the log shows the verdict even when longRequiresCredentials is
            // off and the request is answered anyway.
            const HttpAuthenticator::Verdict verdict =
                auth.CheckUnchallenged(entry.authorization, entry.method, entry.path);
            entry.authorized = verdict.ok;
            entry.authFailure = verdict.reason;

            std::string interfaceName;
            std::string answer;
            // A refused request gets 401 without challenge headers and never reaches AnswerFor. A
            // refused SetSubscribe therefore hands out no address and starts no events.
            if (verdict.ok || !options.longRequiresCredentials) {
                entry.status = 200;
                answer = AnswerFor(request, interfaceName);
            } else {
                entry.status = 401;
                const std::string xml = DeviceApi::StatusXml(entry.path, 401, "Unauthorized");
                answer = "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/xml; charset=UTF-8\r\nContent-Length: " +
                         std::to_string(xml.size()) + "\r\nConnection: keep-alive\r\n\r\n" + xml;
            }
            if (options.verbose) {
                std::fprintf(stderr, "devsim long: %s %s -> %d%s%s\n", entry.method.c_str(), entry.path.c_str(),
                             entry.status, verdict.ok ? "" : " ", verdict.reason.c_str());
            }
            // Logged before the answer goes out: whoever has seen the answer finds the request.
            log.Add(std::move(entry));
            {
                std::lock_guard<std::mutex> lock(connection->writeMutex);
                // A failed write marks the connection closed, and the loop condition then ends
                // reading.
                connection->Write(answer.data(), answer.size());
            }
            // Compared case-insensitively. Each SetSubscribe on a connection starts one more
            // pusher thread.
            if (Lower(interfaceName) == "setsubscribe" && options.autoEvents > 0 &&
                options.autoEventsAfter == EventTrigger::AfterSubscribe) {
                StartAutoEvents(connection);
            }
        }
        // After the 413 the loop ends and the connection closes; any bytes still buffered are
        // dropped.
        if (result == RequestFramer::Result::TooLarge) {
            static const char kTooLarge[] =
                "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            std::lock_guard<std::mutex> lock(connection->writeMutex);
            connection->Write(kTooLarge, sizeof kTooLarge - 1);
            break;
        }
    }
    // The descriptor is shut down but not closed here. It is closed at reaping or at Stop, after
    // the threads using it have been joined.
    connection->closed = true;
    ::shutdown(connection->fd, SHUT_RDWR);  // the peer sees the close now; the descriptor goes at reaping
    if (options.verbose) std::fprintf(stderr, "devsim long: client gone\n");
    // Wakes WaitForClient and any pusher pausing on this connection, which now sees it closed.
    changed.notify_all();
}

std::string LongSide::AnswerFor(const RequestFramer::Request& request, std::string& interfaceName) {
    const std::string requestLine = request.head.substr(0, request.head.find("\r\n"));
    const std::size_t space = requestLine.find(' ');
    const std::string target =
        space == std::string::npos ? "" : requestLine.substr(space + 1, requestLine.find(' ', space + 1) - space - 1);
    interfaceName = ParseInterfacePath(target).name;

    std::string xml;
    if (Lower(interfaceName) == "setsubscribe") {
        std::string address;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Addresses are numbered from 1 in the order of SetSubscribe requests across all
            // connections, and they use the long side's own port; the third SetSubscribe gets
            // ".../subscription/3".
            address = "http://127.0.0.1:" + std::to_string(port) + "/subscription/" +
                      std::to_string(subscriptions.size() + 1);
            subscriptions.push_back(address);
        }
        xml = WrapInConfig("<serverAddress type=\"string\"><![CDATA[" + address +
                           "]]></serverAddress>\n<keepAliveTime type=\"uint32\">300</keepAliveTime>\n"
                           "<statusCode type=\"int32\">0</statusCode>\n"
                           "<statusString type=\"string\"><![CDATA[Succeed]]></statusString>\n");
    } else {
        // A request that names a subscription must name one this device handed out.
        const std::string named = ServerAddressIn(request.body);
        // A body that names no serverAddress counts as known and gets the success status.
        bool known = true;
        if (!named.empty()) {
            std::lock_guard<std::mutex> lock(mutex);
            known = std::find(subscriptions.begin(), subscriptions.end(), named) != subscriptions.end();
        }
        xml = known ? DeviceApi::StatusXml(target, 0, "Succeed")
                    : DeviceApi::StatusXml(target, 5, "Invalid parameter: unknown serverAddress " + named);
    }
    // Every request that is not refused gets HTTP 200; its success or failure is carried in the
    // status XML.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/xml; charset=UTF-8\r\nContent-Length: " +
           std::to_string(xml.size()) + "\r\nConnection: keep-alive\r\n\r\n" + xml;
}

void LongSide::StartAutoEvents(const std::shared_ptr<Connection>& connection) {
    // Runs on the connection's reader (or on the accept thread before the
    // reader exists), the only threads that touch pushers before Stop.
    // Every subscription gets its events; only the connection's first push
    // starts with the given body.
    const bool withFirstBody = !options.firstEventBody.empty() && !connection->firstEventBodySent;
    connection->firstEventBodySent = true;
    // The pusher thread is stored inside the Connection itself, so it holds only a weak pointer; a
    // shared one would keep the Connection alive through a cycle.
    std::weak_ptr<Connection> weak = connection;
    connection->pushers.emplace_back([this, weak, withFirstBody] {
        std::shared_ptr<Connection> target = weak.lock();
        if (!target) return;
        int count = options.autoEvents;
        if (withFirstBody) {
            const std::string first = EventMessageWithBody(options.firstEventBody);
            // The custom body counts as one of autoEvents. If writing it fails, no events follow
            // it.
            if (!WriteInPieces(*target, first, options.eventWriteChunk, kPieceGap)) return;
            --count;
        }
        // Automatic pushes do not pass through BeginPush and are not counted in activePushes. Stop
        // and reaping join these threads instead.
        PushEventsTo({target}, count, options.autoEventRate, options.autoEventType,
                     options.autoPictureBytes);
    });
}

std::vector<std::shared_ptr<LongSide::Connection>> LongSide::OpenConnections() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::shared_ptr<Connection>> open;
    for (const auto& connection : connections) {
        if (!connection->closed) open.push_back(connection);
    }
    return open;
}

// Counts only connections not yet marked closed; reaped ones are no longer in the list.
std::size_t LongSide::ClientCount() const { return OpenConnections().size(); }

std::size_t LongSide::AcceptedCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return accepted;
}

bool LongSide::WaitForClient(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex);
    // True as soon as any open connection exists, including one that connected before the call.
    return changed.wait_for(lock, timeout, [this] {
        return std::any_of(connections.begin(), connections.end(), [](const auto& c) { return !c->closed; });
    });
}

std::string LongSide::SubscriptionAddress() const {
    std::lock_guard<std::mutex> lock(mutex);
    return subscriptions.empty() ? "" : subscriptions.back();
}

bool LongSide::PauseUnlessStopping(const std::vector<std::shared_ptr<Connection>>& targets,
                                   std::chrono::microseconds pause) {
    auto allClosed = [&] {
        return std::all_of(targets.begin(), targets.end(), [](const auto& c) { return c->closed.load(); });
    };
    std::unique_lock<std::mutex> lock(mutex);
    // True when the whole pause has passed. False when Stop has begun or every target has closed,
    // which ends the caller's push loop.
    return !changed.wait_for(lock, pause, [&] { return stopping || allClosed(); });
}

int LongSide::PushEventsTo(const std::vector<std::shared_ptr<Connection>>& targets, int count, double perSecond,
                           const std::string& type, std::size_t pictureBytes) {
    const int perWrite = std::max(1, options.eventsPerWrite);
    // The interval is per write of perWrite messages, so the overall rate stays perSecond messages
    // a second. For example, 10 a second with 2 per write gives 200000 µs between writes.
    const auto interval = perSecond > 0 ? std::chrono::microseconds(static_cast<long long>(1e6 * perWrite / perSecond))
                                        : std::chrono::microseconds(0);
    int delivered = 0;
    while (delivered < count) {
        // There is no pause before the first write.
        if (delivered > 0 && interval.count() > 0 && !PauseUnlessStopping(targets, interval)) break;
        // perWrite messages joined into one write, then cut into pieces when asked.
        const int batch = std::min(perWrite, count - delivered);
        std::string bytes;
        for (int i = 0; i < batch; ++i) {
            EventShape shape;
            shape.type = type;
            shape.pictureBytes = pictureBytes;
            // eventSequence is a member, so event ids keep rising across pushes and connections.
            shape.sequence = ++eventSequence;
            shape.base64LineLength = options.eventBase64LineLength;
            bytes += EventMessage(shape);
        }
        bool reached = false;
        for (const auto& connection : targets) {
            // WriteInPieces is evaluated before reached, so every target is written even after one
            // has already succeeded.
            reached = WriteInPieces(*connection, bytes, options.eventWriteChunk, kPieceGap) || reached;
        }
        // The push stops when no target took the batch. delivered counts messages that reached at
        // least one client.
        if (!reached) break;
        delivered += batch;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Checked after each write, so Stop ends a push after at most the batch in progress.
            if (stopping) break;
        }
    }
    return delivered;
}

// The targets are taken under the same lock that raises activePushes. Stop therefore either finds
// this push counted or makes this call see stopping and return false.
bool LongSide::BeginPush(std::vector<std::shared_ptr<Connection>>& targets) {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping) return false;
    ++activePushes;
    for (const auto& connection : connections) {
        if (!connection->closed) targets.push_back(connection);
    }
    return true;
}

// The notify lets Stop's wait for activePushes to reach 0 finish.
void LongSide::EndPush() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        --activePushes;
    }
    changed.notify_all();
}

int LongSide::PushEvents(int count, double perSecond, const std::string& type, std::size_t pictureBytes) {
    std::vector<std::shared_ptr<Connection>> targets;
    if (!BeginPush(targets)) return 0;
    const int delivered = PushEventsTo(targets, count, perSecond, type, pictureBytes);
    EndPush();
    return delivered;
}

bool LongSide::PushRaw(const std::string& bytes, std::size_t chunkSize, std::chrono::milliseconds pause) {
    std::vector<std::shared_ptr<Connection>> targets;
    if (!BeginPush(targets)) return false;
    const bool written = WriteRaw(targets, bytes, chunkSize, pause);
    EndPush();
    return written;
}

bool LongSide::WriteInPieces(Connection& connection, const std::string& bytes, std::size_t chunkSize,
                             std::chrono::milliseconds pause) {
    // A chunk size of 0 means one write of everything. An empty text makes no write and returns
    // true.
    if (chunkSize == 0) chunkSize = bytes.size();
    // The whole text goes out before anything else is written on this
    // connection, so nothing of another message can come between the pieces.
    std::lock_guard<std::mutex> lock(connection.writeMutex);
    for (std::size_t offset = 0; offset < bytes.size(); offset += chunkSize) {
        if (offset > 0 && pause.count() > 0) std::this_thread::sleep_for(pause);
        // The last piece may be shorter: 10 bytes in chunks of 4 go out as 4, 4 and 2.
        const std::size_t size = std::min(chunkSize, bytes.size() - offset);
        if (!connection.Write(bytes.data() + offset, size)) return false;
    }
    return true;
}

bool LongSide::WriteRaw(const std::vector<std::shared_ptr<Connection>>& targets, const std::string& bytes,
                        std::size_t chunkSize, std::chrono::milliseconds pause) {
    // With no connected client, nothing is written and the result is false.
    if (targets.empty()) return false;
    bool allWritten = true;
    // WriteInPieces is evaluated first, so every target gets the bytes. The result is true only if
    // all writes succeeded.
    for (const auto& connection : targets) allWritten = WriteInPieces(*connection, bytes, chunkSize, pause) && allWritten;
    return allWritten;
}

}  // namespace devsim
