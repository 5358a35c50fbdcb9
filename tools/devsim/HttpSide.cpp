/*
 * Runs the short-connection side on libmicrohttpd with one thread per connection, bound to a
 * socket from ListenOnLoopback. The library calls HandleRequest several times per request: once to
 * attach a RequestContext, once for each body piece up to the size cap, and a last time to check
 * credentials, dispatch to DeviceApi and queue the answer. Completed then frees the context. Every
 * request goes into the RequestLog, and requests for silent interfaces park their connection
 * thread on stopSignal until Stop.
 */
#include "HttpSide.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <microhttpd.h>
#include <unistd.h>

#include "DeviceApi.h"
#include "HttpAuth.h"
#include "LoopbackSocket.h"
#include "RequestLog.h"

namespace devsim {
namespace {

// 16 MiB. The 413 answer is given only after the credential check has passed.
constexpr std::size_t kMaxBodyBytes = 16u << 20;  // larger uploads are refused with 413

struct RequestContext {
    std::string body;
    bool tooLarge = false;
};

// Adapter from the library's C callback: cls is the HttpSide passed at daemon start, and a nonzero
// result becomes MHD_YES.
MHD_Result Dispatch(void* cls, MHD_Connection* connection, const char* url, const char* method,
                    const char* /*version*/, const char* uploadData, size_t* uploadSize, void** context) {
    auto* side = static_cast<HttpSide*>(cls);
    return side->HandleRequest(connection, url, method, uploadData, uploadSize, context) ? MHD_YES : MHD_NO;
}

// The library calls this when a request ends, whether answered or not, so the context made on the
// first callback is freed here.
void Completed(void* /*cls*/, MHD_Connection* /*connection*/, void** context, MHD_RequestTerminationCode) {
    delete static_cast<RequestContext*>(*context);
    *context = nullptr;
}

std::string Header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
}

// MUST_COPY makes the library keep its own copy of body. Destroying the response right after
// queueing only drops this reference.
bool Answer(MHD_Connection* connection, int status, const std::string& contentType, const std::string& body,
            const std::vector<std::string>& challenges = {}) {
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return false;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType.c_str());
    for (const std::string& challenge : challenges) {
        // One header per challenge, so the Any scheme produces two WWW-Authenticate lines.
        MHD_add_response_header(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE, challenge.c_str());
    }
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), response);
    MHD_destroy_response(response);
    return queued == MHD_YES;
}

}  // namespace

HttpSide::HttpSide(DeviceApi& api, HttpAuthenticator& auth, RequestLog& log, std::set<std::string> silentInterfaces,
                   bool verbose)
    : api(api), auth(auth), log(log), silentInterfaces(std::move(silentInterfaces)), verbose(verbose) {}

HttpSide::~HttpSide() { Stop(); }

bool HttpSide::Start(std::uint16_t wantedPort, std::string& error) {
    // port receives the port actually bound, which is a free one when wantedPort is 0.
    const int listenFd = ListenOnLoopback(wantedPort, port, error);
    if (listenFd < 0) return false;
    {
        std::lock_guard<std::mutex> lock(stopMutex);
        // Reset so that the side can be started again after Stop.
        stopping = false;
    }
    // A connection timeout of 0 turns off the library's idle timeout, so held silent connections
    // stay open until Stop.
    daemon = MHD_start_daemon(MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD, 0, nullptr, nullptr,
                              &Dispatch, this, MHD_OPTION_LISTEN_SOCKET, listenFd, MHD_OPTION_NOTIFY_COMPLETED,
                              &Completed, nullptr, MHD_OPTION_CONNECTION_TIMEOUT, 0u, MHD_OPTION_END);
    if (!daemon) {
        ::close(listenFd);
        error = "the HTTP server did not start";
        return false;
    }
    return true;
}

void HttpSide::Stop() {
    // A repeated Stop, and the destructor after a Stop, return here.
    if (!daemon) return;
    {
        std::lock_guard<std::mutex> lock(stopMutex);
        // stopping is set under the mutex before the notify, so a waiter cannot miss the wake-up
        // between its check and its sleep.
        stopping = true;
    }
    stopSignal.notify_all();  // releases the connections held open for silent interfaces
    // Must follow the notify: stopping the daemon waits for the connection threads, and threads
    // parked in WaitUntilStopping only return once released.
    MHD_stop_daemon(daemon);  // also closes the listening socket
    daemon = nullptr;
}

void HttpSide::WaitUntilStopping() {
    std::unique_lock<std::mutex> lock(stopMutex);
    stopSignal.wait(lock, [this] { return stopping; });
}

int HttpSide::HandleRequest(void* rawConnection, const char* url, const char* method, const char* uploadData,
                            std::size_t* uploadSize, void** context) {
    auto* connection = static_cast<MHD_Connection*>(rawConnection);
    // Returning 1 without queueing an answer lets the library go on reading the body.
    if (*context == nullptr) {  // first call: only the header has arrived
        *context = new RequestContext;
        return 1;
    }
    auto* request = static_cast<RequestContext*>(*context);
    if (*uploadSize != 0) {  // a piece of the body
        // Once the body is too large it stops growing, but pieces are still consumed (uploadSize
        // set to 0), so the upload can finish and an answer can follow.
        if (request->body.size() + *uploadSize > kMaxBodyBytes) request->tooLarge = true;
        else request->body.append(uploadData, *uploadSize);
        *uploadSize = 0;
        return 1;
    }

    ReceivedRequest entry;
    entry.side = Side::Http;
    entry.method = method;
    entry.path = url;
    entry.authorization = Header(connection, MHD_HTTP_HEADER_AUTHORIZATION);
    entry.contentType = Header(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
    entry.body = std::move(request->body);

    // Looked up by interface name, so "/GetDeviceInfo/1" is held when "GetDeviceInfo" is listed.
    const std::string interfaceName = ParseInterfacePath(entry.path).name;
    if (silentInterfaces.count(interfaceName)) {
        if (verbose) std::fprintf(stderr, "devsim http: %s %s (held without answer)\n", method, url);
        // Logged with status 0 and no credential verdict, because no answer is ever made.
        log.Add(entry);
        WaitUntilStopping();
        // Dispatch turns 0 into MHD_NO.
        return 0;  // closes the connection without an answer
    }

    std::string contentType = "application/xml; charset=UTF-8";
    std::string body;
    std::vector<std::string> challenges;
    // Credentials come first, so an unauthorized request that is oversized or not a POST still
    // gets 401.
    const HttpAuthenticator::Verdict verdict = auth.Check(entry.authorization, entry.method, entry.path);
    entry.authorized = verdict.ok;
    entry.authFailure = verdict.reason;
    if (!verdict.ok) {
        entry.status = MHD_HTTP_UNAUTHORIZED;
        body = DeviceApi::StatusXml(entry.path, 401, "Unauthorized");
        // The stale flag makes a correct Digest over a forgotten nonce get a challenge with
        // stale=true.
        challenges = auth.Challenges(verdict.staleNonce);
    } else if (request->tooLarge) {
        entry.status = 413;
        body = DeviceApi::StatusXml(entry.path, 4, "Request body too large");
    } else if (entry.method != "POST") {
        entry.status = MHD_HTTP_METHOD_NOT_ALLOWED;
        body = DeviceApi::StatusXml(entry.path, 4, "Only POST is supported");
    } else {
        ApiAnswer answer = api.Handle(entry.path, entry.body);
        entry.status = answer.status;
        contentType = answer.contentType;
        body = std::move(answer.body);
    }
    if (verbose) {
        std::fprintf(stderr, "devsim http: %s %s -> %d%s%s\n", method, url, entry.status,
                     verdict.ok ? "" : " ", verdict.reason.c_str());
    }
    // The status is kept here because entry is moved into the log on the next line.
    const int status = entry.status;
    // Logged before the answer is queued, so whoever has seen the answer finds the request in the
    // log.
    log.Add(std::move(entry));
    return Answer(connection, status, contentType, body, challenges) ? 1 : 0;
}

}  // namespace devsim
