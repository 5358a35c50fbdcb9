// A simulated network video device on 127.0.0.1, for tests and for trying the
// program without a camera.
//
//   devsim::SimulatorOptions options;
//   options.password = "secret";
//   devsim::DeviceSimulator sim(options);
//   sim.Start();                 // false (with an error text) when a port is taken
//   ... HTTP POSTs to http://127.0.0.1:<sim.HttpPort()>/<interface>[/1][/motion]
//   ... a TCP connection to 127.0.0.1:<sim.LongPort()>
//   sim.Stop();                  // also done by the destructor
//
// Short-connection side (HTTP): POST /<interface>[/<channel>][/<more>] answers
// the XML of a Get interface, takes a Set interface's XML and remembers it for
// the next Get, answers a JPEG for GetSnapshot, a status document for actions,
// 404 for unknown interfaces; credentials are checked first (401 otherwise).
//
// Long-connection side (raw TCP): requests framed by Content-Length are
// answered "HTTP/1.1 200 OK" with XML (SetSubscribe names a serverAddress in
// CDATA); PushEvents and PushRaw send pushed "POST" event messages. Its
// requests carry their own Authorization line without a challenge: Basic, or
// Digest with the client's nonce whose second hash may name "GET".
//
// Start belongs to the owning thread; every other member may be called from any
// thread. Stop ends the pushes that other threads have in progress (they
// return early) and the requests held for silent interfaces.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HttpAuth.h"

namespace devsim {

// When the long side starts pushing SimulatorOptions::autoEvents on a connection.
enum class EventTrigger { AfterSubscribe, AfterConnect };

struct SimulatorOptions {
    std::uint16_t httpPort = 0;  // 0: pick a free port
    std::uint16_t longPort = 0;  // 0: pick a free port
    bool enableHttp = true;
    bool enableLong = true;

    std::string user = "admin";
    std::string password;        // required: Start fails when it is empty
    AuthScheme auth = AuthScheme::Any;
    std::string realm = "Kalvor";

    // Interfaces (names without suffix, e.g. "GetDeviceInfo") the HTTP side
    // never answers: the connection is held open until Stop.
    std::set<std::string> silentInterfaces;

    std::size_t snapshotBytes = 0;  // GetSnapshot picture size; 0: the built-in tiny JPEG

    // Events pushed by the simulator itself on a long connection: after each
    // SetSubscribe on it, or once when it connects (autoEventsAfter).
    int autoEvents = 0;
    double autoEventRate = 1.0;      // per second; 0 or less: as fast as possible
    std::string autoEventType = "VFD_MATCH";
    std::size_t autoPictureBytes = 0;
    // Not empty: the first automatic event of a connection carries these bytes
    // as its body instead of an event XML (hostile or oversized bodies).
    std::string firstEventBody;
    EventTrigger autoEventsAfter = EventTrigger::AfterSubscribe;

    // How pushed events (automatic ones and PushEvents) are written.
    int eventsPerWrite = 1;              // messages joined into one write
    std::size_t eventWriteChunk = 0;     // > 0: each write cut into pieces of this many bytes
    std::size_t eventBase64LineLength = 0;  // > 0: picture Base64 broken by CR LF (a multiple of 4)

    // The long side always checks the Authorization line of each request (see
    // ReceivedRequest::authorized); with this set it also refuses a request
    // that fails with "HTTP/1.1 401 Unauthorized".
    bool longRequiresCredentials = false;

    bool verbose = false;  // one line per request on stderr
};

enum class Side { Http, Long };

// One request the simulator received (also refused ones).
struct ReceivedRequest {
    Side side = Side::Http;
    std::string method;         // "POST"
    std::string path;           // request target as sent, e.g. "/GetImageConfig/1"
    std::string authorization;  // the Authorization header ("" when none)
    std::string contentType;    // the Content-Type header
    std::string body;
    int status = 0;             // HTTP status answered; 0 when never answered (silent)
    bool authorized = false;    // credentials accepted
    std::string authFailure;    // why the credentials were refused
};

// What an event message carries.
struct EventShape {
    std::string type = "VFD_MATCH";  // the smartType text
    std::size_t pictureBytes = 0;    // size of each picture; 0: the built-in tiny JPEG
    int sequence = 1;                // event id inside the XML
    std::size_t base64LineLength = 0;  // > 0: Base64 broken by CR LF after that many characters
    int targetCount = 2;             // items of a non-VFD_MATCH event (0: none)
};

class DeviceSimulator {
public:
    explicit DeviceSimulator(SimulatorOptions options);
    ~DeviceSimulator();
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();

    std::uint16_t HttpPort() const;
    std::uint16_t LongPort() const;
    std::string HttpUrl(const std::string& interfacePath = "") const;  // "http://127.0.0.1:PORT/" + path

    // ---- state and request log ----
    // The XML a Get of this path ("GetImageConfig/1") would answer now: the
    // initial answer, or what the last Set wrote. "" for no Get interface.
    std::string CurrentAnswer(const std::string& getPath) const;
    std::vector<ReceivedRequest> Requests() const;
    std::vector<ReceivedRequest> Requests(Side side) const;
    void ClearRequests();
    // Waits until at least count requests of that side were received.
    bool WaitForRequests(Side side, std::size_t count, std::chrono::milliseconds timeout) const;

    // ---- long connection ----
    std::size_t LongClientCount() const;
    // Long connections taken since the start, closed ones included.
    std::size_t LongClientsAccepted() const;
    bool WaitForLongClient(std::chrono::milliseconds timeout) const;
    // The serverAddress named by the last SetSubscribe answer ("" before one).
    std::string SubscriptionAddress() const;

    // Pushes count event messages to every connected long client, perSecond
    // of them a second (0 or less: as fast as possible). Blocks until done;
    // returns how many messages reached at least one client.
    int PushEvents(int count, double perSecond, const std::string& type, std::size_t pictureBytes);
    // Writes bytes to every connected long client as it stands, in writes of
    // writeChunkSize bytes (0: one write) with a pause between them, so that a
    // message arrives split, or several messages arrive in one write.
    bool PushRaw(const std::string& bytes, std::size_t writeChunkSize = 0,
                 std::chrono::milliseconds pause = std::chrono::milliseconds(5));

    // ---- helpers for tests ----
    // A complete pushed event message: "POST ..." header with Content-Length
    // and the event XML.
    static std::string BuildEventMessage(const EventShape& shape);
    // Just the event XML of such a message.
    static std::string BuildEventXml(const EventShape& shape);
    // A valid JPEG of about that many bytes (see SampleJpeg.h).
    static std::string Jpeg(std::size_t bytes);
    // The credential the device keeps for Digest: upper-case MD5 hex of the password.
    static std::string DigestPassword(const std::string& password);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace devsim
