#include "DeviceSimulator.h"

#include "DeviceApi.h"
#include "EventMessages.h"
#include "HttpSide.h"
#include "LongSide.h"
#include "Md5.h"
#include "RequestLog.h"
#include "SampleJpeg.h"

namespace devsim {

struct DeviceSimulator::Impl {
    explicit Impl(SimulatorOptions options)
        : options(std::move(options)),
          api(this->options.snapshotBytes),
          auth(this->options.auth, this->options.user, this->options.password, this->options.realm) {}

    const SimulatorOptions options;
    DeviceApi api;
    HttpAuthenticator auth;
    RequestLog log;
    std::unique_ptr<HttpSide> http;
    std::unique_ptr<LongSide> longSide;
};

DeviceSimulator::DeviceSimulator(SimulatorOptions options) : impl(new Impl(std::move(options))) {}

DeviceSimulator::~DeviceSimulator() { Stop(); }

bool DeviceSimulator::Start(std::string* error) {
    std::string message;
    if (impl->http || impl->longSide) message = "already started";
    else if (impl->options.password.empty()) message = "a device password is required";
    else if (!impl->options.enableHttp && !impl->options.enableLong) message = "both sides are disabled";
    if (message.empty() && impl->options.enableHttp) {
        impl->http.reset(new HttpSide(impl->api, impl->auth, impl->log, impl->options.silentInterfaces,
                                      impl->options.verbose));
        if (!impl->http->Start(impl->options.httpPort, message)) impl->http.reset();
    }
    if (message.empty() && impl->options.enableLong) {
        impl->longSide.reset(new LongSide(impl->options, impl->auth, impl->log));
        if (!impl->longSide->Start(impl->options.longPort, message)) impl->longSide.reset();
    }
    if (message.empty()) return true;
    if (message != "already started") Stop();
    if (error) *error = message;
    return false;
}

void DeviceSimulator::Stop() {
    if (impl->http) impl->http->Stop();
    if (impl->longSide) impl->longSide->Stop();
    impl->http.reset();
    impl->longSide.reset();
}

std::uint16_t DeviceSimulator::HttpPort() const { return impl->http ? impl->http->Port() : 0; }
std::uint16_t DeviceSimulator::LongPort() const { return impl->longSide ? impl->longSide->Port() : 0; }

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

std::size_t DeviceSimulator::LongClientCount() const { return impl->longSide ? impl->longSide->ClientCount() : 0; }

bool DeviceSimulator::WaitForLongClient(std::chrono::milliseconds timeout) const {
    return impl->longSide && impl->longSide->WaitForClient(timeout);
}

std::string DeviceSimulator::SubscriptionAddress() const {
    return impl->longSide ? impl->longSide->SubscriptionAddress() : "";
}

int DeviceSimulator::PushEvents(int count, double perSecond, const std::string& type, std::size_t pictureBytes) {
    return impl->longSide ? impl->longSide->PushEvents(count, perSecond, type, pictureBytes) : 0;
}

bool DeviceSimulator::PushRaw(const std::string& bytes, std::size_t writeChunkSize, std::chrono::milliseconds pause) {
    return impl->longSide && impl->longSide->PushRaw(bytes, writeChunkSize, pause);
}

std::string DeviceSimulator::BuildEventMessage(const EventSpec& spec) { return EventMessage(spec); }
std::string DeviceSimulator::BuildEventXml(const EventSpec& spec) { return EventXml(spec); }
std::string DeviceSimulator::Jpeg(std::size_t bytes) { return MakeJpeg(bytes); }
std::string DeviceSimulator::DigestPassword(const std::string& password) { return DigestCredential(password); }

}  // namespace devsim
