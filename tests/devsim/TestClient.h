// Client-side helpers for the simulator tests: libcurl posts as the program
// makes them, and a raw loopback TCP client for the long connection.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <curl/curl.h>

namespace devsim_test {

struct HttpResult {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string contentType;
    std::string headers;
};

// One POST on a fresh easy handle with libcurl's Basic-or-Digest
// authentication (authMask), the way the program sends every request.
HttpResult Post(const std::string& url, const std::string& body, const std::string& user,
                const std::string& password, long authMask = CURLAUTH_BASIC | CURLAUTH_DIGEST,
                long timeoutMs = 0);

// A blocking TCP connection to 127.0.0.1:port with a receive timeout.
class RawClient {
public:
    explicit RawClient(unsigned short port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return fd >= 0; }
    bool Send(const std::string& bytes);
    // The next whole message: header up to the empty line plus Content-Length
    // body bytes. "" when none arrives within the timeout or the peer closes.
    std::string ReadMessage(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Reads until the peer closes or the timeout passes; returns what arrived.
    std::string ReadUntilClosed(std::chrono::milliseconds timeout);
    int ReceiveCalls() const { return receiveCalls; }

private:
    bool Fill(std::chrono::steady_clock::time_point deadline);

    int fd = -1;
    std::string pending;
    int receiveCalls = 0;
};

// Body bytes of a message as ReadMessage returns it.
std::string BodyOf(const std::string& message);
std::string HeaderOf(const std::string& message, const std::string& name);

// A JPEG's structure holds: SOI, well-formed segments up to SOS, EOI at the end.
bool LooksLikeJpeg(const std::string& bytes);

}  // namespace devsim_test
