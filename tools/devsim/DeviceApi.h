// The simulated device's short-connection API, apart from HTTP itself: turns
// an interface path and a request body into an answer, and remembers what the
// Set interfaces wrote so that the next Get returns it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace devsim {

struct ApiAnswer {
    int status = 200;
    std::string contentType = "application/xml; charset=UTF-8";
    std::string body;
};

// The parts of a request path "/<interface>[/<channel>][/<more>...]".
struct InterfacePath {
    std::string name;     // the interface, e.g. "GetImageConfig"
    int channel = 1;      // "/1"; 1 when the path names none
    bool channelGiven = false;
    std::string rest;     // what follows the channel, e.g. "motion" or "Up"; "" when nothing
    bool ok = false;      // false: empty name or a channel that is not a number in range
};
InterfacePath ParseInterfacePath(const std::string& path);

class DeviceApi {
public:
    explicit DeviceApi(std::size_t snapshotBytes = 0);
    ~DeviceApi();

    // path: the request target with its leading slash, e.g. "/GetImageConfig/1".
    ApiAnswer Handle(const std::string& path, const std::string& body);

    // The XML that a Get of this path (e.g. "GetImageConfig/1") answers now;
    // "" when the path names no Get interface.
    std::string CurrentAnswer(const std::string& getPath) const;

    // The status document the device answers for actions, Set requests and errors.
    static std::string StatusXml(const std::string& requestUrl, int code, const std::string& text);

private:
    struct State;
    ApiAnswer HandleSet(const InterfacePath& path, const std::string& requestUrl, const std::string& getName,
                        const std::string& body);
    std::string StateKey(const std::string& getName, const InterfacePath& path) const;

    const std::size_t snapshotBytes;
    mutable std::mutex mutex;
    std::unique_ptr<State> state;
};

}  // namespace devsim
