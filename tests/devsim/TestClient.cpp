/*
 * Gives tests two ways to reach the server. Post makes one libcurl POST and gathers status, body,
 * raw headers and content type into an HttpResult through Collect. RawClient holds a loopback TCP
 * socket and keeps received bytes in pending. ReadMessage cuts whole messages off the front of
 * pending, and ReadUntilClosed hands over all that is left; both refill through Fill against one
 * deadline. BodyOf and HeaderOf split a returned message, and LooksLikeJpeg walks the segment
 * layout of image bytes.
 */
#include "TestClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "devsim/LongSide.h"

namespace devsim_test {
namespace {

// The libcurl callback for both body and headers appends size*count bytes to the target string and
// reports them all taken, so the transfer goes on.
size_t Collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

HttpResult Post(const std::string& url, const std::string& body, const std::string& user,
                const std::string& password, long authMask, long timeoutMs) {
    HttpResult result;
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-type:text/plain; charset=UTF-8");
    const std::string credentials = user + ":" + password;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.headers);
    curl_easy_setopt(curl, CURLOPT_USERPWD, credentials.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, authMask);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // POSTFIELDS keeps a pointer to body rather than a copy, and body lives past the perform call.
    // The explicit size lets a body hold NUL bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    if (timeoutMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    // code is the transport result; status stays 0 when no response arrived.
    result.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    char* contentType = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    if (contentType) result.contentType = contentType;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

RawClient::RawClient(unsigned short port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        fd = -1;
    }
}

RawClient::~RawClient() {
    if (fd >= 0) ::close(fd);
}

bool RawClient::Send(const std::string& bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        // send may take fewer bytes than asked, so the rest goes from offset. MSG_NOSIGNAL makes a
        // closed peer an error instead of SIGPIPE.
        const ssize_t sent = ::send(fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        offset += static_cast<std::size_t>(sent);
    }
    return true;
}

bool RawClient::Fill(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd waitFor{fd, POLLIN, 0};
    // Waits only for the time left to the deadline; a timeout and a poll error both end the read.
    if (::poll(&waitFor, 1, static_cast<int>(left.count())) <= 0) return false;
    char block[65536];
    const ssize_t received = ::recv(fd, block, sizeof block, 0);
    if (received <= 0) return false;
    ++receiveCalls;
    pending.append(block, static_cast<std::size_t>(received));
    return true;
}

std::string RawClient::ReadMessage(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::size_t headEnd = pending.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            const std::string length = devsim::HeaderValue(pending.substr(0, headEnd), "Content-Length");
            // For example, a header ending at 40 with Content-Length 5 gives total 40 + 4 + 5 =
            // 49. A length atol cannot read counts as 0.
            const std::size_t total = headEnd + 4 + static_cast<std::size_t>(std::atol(length.c_str()));
            if (pending.size() >= total) {
                std::string message = pending.substr(0, total);
                pending.erase(0, total);
                return message;
            }
        }
        // When the message is not yet whole, this receives more or returns "" at the deadline, and
        // the partial bytes stay in pending.
        if (!Fill(deadline)) return "";
    }
}

std::string RawClient::ReadUntilClosed(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Fill fails on close, error and deadline alike, so all three end the loop.
    while (Fill(deadline)) {
    }
    std::string all;
    all.swap(pending);
    return all;
}

std::string BodyOf(const std::string& message) {
    const std::size_t headEnd = message.find("\r\n\r\n");
    return headEnd == std::string::npos ? "" : message.substr(headEnd + 4);
}

std::string HeaderOf(const std::string& message, const std::string& name) {
    return devsim::HeaderValue(message.substr(0, message.find("\r\n\r\n")), name);
}

bool LooksLikeJpeg(const std::string& bytes) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) return false;
    if (at(bytes.size() - 2) != 0xFF || at(bytes.size() - 1) != 0xD9) return false;
    std::size_t i = 2;
    while (i + 4 <= bytes.size()) {
        if (at(i) != 0xFF) return false;
        const unsigned marker = at(i + 1);
        // The big-endian length counts its own two bytes but not the marker: a length of 16 at i =
        // 2 moves i to 20, and less than 2 is malformed.
        const std::size_t length = (at(i + 2) << 8) | at(i + 3);
        if (length < 2 || i + 2 + length > bytes.size()) return false;
        if (marker == 0xDA) return true;  // entropy-coded data follows up to EOI
        i += 2 + length;
    }
    return false;
}

}  // namespace devsim_test
