/*
 * Ties the simulator together around one Impl, which owns the Get/Set state, the authenticator and
 * the request log, all shared by both sides. Start builds whichever of the HTTP side and the
 * long-connection side are enabled and publishes them under a mutex only when every enabled side
 * started. Query and push methods copy a side's shared_ptr under that mutex, call it outside the
 * lock, and answer 0, false or "" while that side is not running. Stop takes both pointers out
 * before stopping them; a second call finds nothing, which lets the destructor call it.
 */
#include "DeviceSimulator.h"

#include <mutex>

#include "DeviceApi.h"
#include "EventMessages.h"
#include "HttpSide.h"
#include "LongSide.h"
#include "Md5.h"
#include "RequestLog.h"
#include "SampleJpeg.h"

namespace devsim {

struct DeviceSimulator::Impl {
    // The initialisers read this->options, not the parameter, because the parameter has just been
    // moved from. This relies on options being declared before api and auth, since members are
    // initialised in declaration order.
    explicit Impl(SimulatorOptions options)
        : options(std::move(options)),
          api(this->options.snapshotBytes),
          auth(this->options.auth, this->options.user, this->options.password, this->options.realm) {}

    // The sides are shared with calls in progress on other threads, so that
    // Stop can end them while such a call still holds its side.
    std::shared_ptr<HttpSide> Http() const {
        std::lock_guard<std::mutex> lock(sidesMutex);
        return http;
    }
    std::shared_ptr<LongSide> Long() const {
        std::lock_guard<std::mutex> lock(sidesMutex);
        return longSide;
    }

    const SimulatorOptions options;
    DeviceApi api;
    HttpAuthenticator auth;
    RequestLog log;
    mutable std::mutex sidesMutex;
    std::shared_ptr<HttpSide> http;
    std::shared_ptr<LongSide> longSide;
};

DeviceSimulator::DeviceSimulator(SimulatorOptions options) : impl(new Impl(std::move(options))) {}

DeviceSimulator::~DeviceSimulator() { Stop(); }

bool DeviceSimulator::Start(std::string* error) {
    const SimulatorOptions& options = impl->options;
    std::string message;
    // Only the first failing check sets a message; any message then keeps both sides from being
    // built.
    if (impl->Http() || impl->Long()) message = "already started";
    else if (options.password.empty()) message = "a device password is required";
    else if (!options.enableHttp && !options.enableLong) message = "both sides are disabled";

    std::shared_ptr<HttpSide> http;
    std::shared_ptr<LongSide> longSide;
    if (message.empty() && options.enableHttp) {
        http = std::make_shared<HttpSide>(impl->api, impl->auth, impl->log, options.silentInterfaces, options.verbose);
        // A side that fails to start is discarded, and the message stops the steps that follow.
        if (!http->Start(options.httpPort, message)) http.reset();
    }
    if (message.empty() && options.enableLong) {
        longSide = std::make_shared<LongSide>(options, impl->auth, impl->log);
        if (!longSide->Start(options.longPort, message)) longSide.reset();
    }
    if (!message.empty()) {
        // When the long side fails, the HTTP side may already be running, so it is stopped here.
        // Nothing has been published yet, so the simulator stays fully stopped.
        if (http) http->Stop();
        if (error) *error = message;
        return false;
    }
    // Both pointers are set under one lock, so a reader sees either neither side or both.
    std::lock_guard<std::mutex> lock(impl->sidesMutex);
    impl->http = std::move(http);
    impl->longSide = std::move(longSide);
    return true;
}

void DeviceSimulator::Stop() {
    std::shared_ptr<HttpSide> http;
    std::shared_ptr<LongSide> longSide;
    {
        std::lock_guard<std::mutex> lock(impl->sidesMutex);
        // Swapping under the lock and stopping after it leaves no other caller waiting on
        // sidesMutex while the sides shut down. A call that already holds a copy keeps its side
        // alive until it returns.
        http.swap(impl->http);
        longSide.swap(impl->longSide);
    }
    if (http) http->Stop();
    if (longSide) longSide->Stop();
}

std::uint16_t DeviceSimulator::HttpPort() const {
    auto http = impl->Http();
    return http ? http->Port() : 0;
}

std::uint16_t DeviceSimulator::LongPort() const {
    auto longSide = impl->Long();
    return longSide ? longSide->Port() : 0;
}

std::string DeviceSimulator::HttpUrl(const std::string& interfacePath) const {
    return "http://127.0.0.1:" + std::to_string(HttpPort()) + "/" + interfacePath;
}

std::string DeviceSimulator::CurrentAnswer(const std::string& getPath) const { return impl->api.CurrentAnswer(getPath); }

std::vector<ReceivedRequest> DeviceSimulator::Requests() const { return impl->log.All(); }
std::vector<ReceivedRequest> DeviceSimulator::Requests(Side side) const { return impl->log.OfSide(side); }
void DeviceSimulator::ClearRequests() { impl->log.Clear(); }

bool DeviceSimulator::WaitForRequests(Side side, std::size_t count, std::chrono::milliseconds timeout) const {
    return impl->log.WaitFor(side, count, timeout);
}

std::size_t DeviceSimulator::LongClientCount() const {
    auto longSide = impl->Long();
    return longSide ? longSide->ClientCount() : 0;
}

std::size_t DeviceSimulator::LongClientsAccepted() const {
    auto longSide = impl->Long();
    return longSide ? longSide->AcceptedCount() : 0;
}

bool DeviceSimulator::WaitForLongClient(std::chrono::milliseconds timeout) const {
    auto longSide = impl->Long();
    return longSide && longSide->WaitForClient(timeout);
}

std::string DeviceSimulator::SubscriptionAddress() const {
    auto longSide = impl->Long();
    return longSide ? longSide->SubscriptionAddress() : "";
}

int DeviceSimulator::PushEvents(int count, double perSecond, const std::string& type, std::size_t pictureBytes) {
    auto longSide = impl->Long();
    return longSide ? longSide->PushEvents(count, perSecond, type, pictureBytes) : 0;
}

bool DeviceSimulator::PushRaw(const std::string& bytes, std::size_t writeChunkSize, std::chrono::milliseconds pause) {
    auto longSide = impl->Long();
    return longSide && longSide->PushRaw(bytes, writeChunkSize, pause);
}

// These static helpers forward to free functions and need no running side.
std::string DeviceSimulator::BuildEventMessage(const EventShape& shape) { return EventMessage(shape); }
std::string DeviceSimulator::BuildEventXml(const EventShape& shape) { return EventXml(shape); }
std::string DeviceSimulator::Jpeg(std::size_t bytes) { return MakeJpeg(bytes); }
std::string DeviceSimulator::DigestPassword(const std::string& password) { return DigestCredential(password); }

}  // namespace devsim
