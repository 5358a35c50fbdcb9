// The short-connection side: an HTTP server (one thread per connection) on a
// loopback socket, in front of the DeviceApi.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

struct MHD_Daemon;

namespace devsim {

class DeviceApi;
class HttpAuthenticator;
class RequestLog;

class HttpSide {
public:
    HttpSide(DeviceApi& api, HttpAuthenticator& auth, RequestLog& log, std::set<std::string> silentInterfaces,
             bool verbose);
    ~HttpSide();

    bool Start(std::uint16_t port, std::string& error);
    void Stop();
    std::uint16_t Port() const { return port; }

    // Called by the server's connection threads.
    int HandleRequest(void* connection, const char* url, const char* method, const char* uploadData,
                      std::size_t* uploadSize, void** context);

private:
    void WaitUntilStopping();

    DeviceApi& api;
    HttpAuthenticator& auth;
    RequestLog& log;
    const std::set<std::string> silentInterfaces;
    const bool verbose;

    MHD_Daemon* daemon = nullptr;
    std::uint16_t port = 0;

    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;
};

}  // namespace devsim
