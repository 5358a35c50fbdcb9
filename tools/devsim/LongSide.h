// The long-connection side: a raw TCP server on a loopback socket. It reads
// requests framed by their header's Content-Length, answers each with
// "HTTP/1.1 200 OK" and XML, and pushes event messages on the same
// connection.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeviceSimulator.h"

namespace devsim {

class HttpAuthenticator;
class RequestLog;

// Splits a byte stream into requests: header up to the empty line, then as
// many body bytes as Content-Length says (none without that header).
class RequestFramer {
public:
    struct Request {
        std::string head;  // request line and headers, without the empty line
        std::string body;
    };
    enum class Result { NeedMore, Complete, TooLarge };

    void Feed(const char* data, std::size_t size) { buffer.append(data, size); }
    Result Next(Request& request);

private:
    std::string buffer;
};

// Value of a header in a request head (name compared without regard to case); "" when missing.
std::string HeaderValue(const std::string& head, const std::string& name);

class LongSide {
public:
    LongSide(const SimulatorOptions& options, HttpAuthenticator& auth, RequestLog& log);
    ~LongSide();

    bool Start(std::uint16_t port, std::string& error);
    void Stop();
    std::uint16_t Port() const { return port; }

    std::size_t ClientCount() const;
    std::size_t AcceptedCount() const;
    bool WaitForClient(std::chrono::milliseconds timeout) const;
    std::string SubscriptionAddress() const;

    int PushEvents(int count, double perSecond, const std::string& type, std::size_t pictureBytes);
    bool PushRaw(const std::string& bytes, std::size_t chunkSize, std::chrono::milliseconds pause);

private:
    struct Connection;

    bool WriteRaw(const std::vector<std::shared_ptr<Connection>>& targets, const std::string& bytes,
                  std::size_t chunkSize, std::chrono::milliseconds pause);
    static bool WriteInPieces(Connection& connection, const std::string& bytes, std::size_t chunkSize,
                              std::chrono::milliseconds pause);

    void AcceptLoop();
    void ReadLoop(std::shared_ptr<Connection> connection);
    std::string AnswerFor(const RequestFramer::Request& request, std::string& interfaceName);
    void StartAutoEvents(const std::shared_ptr<Connection>& connection);
    int PushEventsTo(const std::vector<std::shared_ptr<Connection>>& targets, int count, double perSecond,
                     const std::string& type, std::size_t pictureBytes);
    std::vector<std::shared_ptr<Connection>> OpenConnections() const;
    // Registers a caller's push and hands it the open connections; false once stopping.
    bool BeginPush(std::vector<std::shared_ptr<Connection>>& targets);
    void EndPush();
    // Waits for pause; false when the side is stopping or every target has closed.
    bool PauseUnlessStopping(const std::vector<std::shared_ptr<Connection>>& targets, std::chrono::microseconds pause);
    void ReapClosedConnections();

    const SimulatorOptions options;
    HttpAuthenticator& auth;
    RequestLog& log;

    int listenFd = -1;
    std::uint16_t port = 0;
    std::thread acceptThread;

    mutable std::mutex mutex;  // guards connections, subscriptions, stopping
    mutable std::condition_variable changed;
    std::vector<std::shared_ptr<Connection>> connections;
    std::size_t accepted = 0;  // connections taken since the start, closed ones too
    std::vector<std::string> subscriptions;  // serverAddress texts handed out
    bool stopping = false;
    int activePushes = 0;  // PushEvents/PushRaw calls in progress; Stop waits for them
    std::atomic<int> eventSequence{0};
};

}  // namespace devsim
