// Checks the credentials of the short-connection HTTP side for real: Basic
// against the device password, Digest (RFC 7616/2617, MD5, qop "auth") against
// the device's stored credential, which is the upper-case MD5 text of the
// password.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace devsim {

enum class AuthScheme { Basic, Digest, Any };

// "basic", "digest" or "any" (any case); false for other texts.
bool ParseAuthScheme(const std::string& text, AuthScheme& scheme);

// The secret the device keeps for Digest: 32 upper-case hex digits of MD5(password).
std::string DigestCredential(const std::string& password);

// name=value pairs of a Digest Authorization value (after the scheme word);
// names are lower-cased, quoted values unquoted.
std::map<std::string, std::string> ParseAuthParams(const std::string& text);

class HttpAuthenticator {
public:
    HttpAuthenticator(AuthScheme scheme, std::string user, std::string password, std::string realm);

    struct Verdict {
        bool ok = false;
        bool staleNonce = false;  // Digest right but with a nonce we no longer know
        std::string reason;       // why it failed, for the request log
    };

    // authorization: the Authorization header value ("" when missing);
    // method and uri: of the request line, uri with its leading slash.
    Verdict Check(const std::string& authorization, const std::string& method, const std::string& uri);

    // For requests that no challenge preceded (the long connection): Basic as
    // above; Digest with the client's own nonce, not checked for replay, whose
    // second hash may name "GET" or the request's method and whose uri may
    // leave out the leading slash.
    Verdict CheckUnchallenged(const std::string& authorization, const std::string& method, const std::string& uri);

    // The WWW-Authenticate values of a 401 answer: one per offered scheme.
    std::vector<std::string> Challenges(bool staleNonce);

    AuthScheme Scheme() const { return scheme; }

private:
    Verdict CheckBasic(const std::string& credentials) const;
    Verdict CheckDigest(const std::string& params, const std::string& method, const std::string& uri);
    Verdict CheckDigestResponse(std::map<std::string, std::string>& params, const std::string& method,
                                std::uint64_t& count) const;
    std::string NewNonce();

    struct NonceState {
        std::uint64_t issued = 0;   // order of issue, for eviction
        std::uint64_t lastCount = 0;  // highest nc seen: a repeated nc is a replay
    };

    const AuthScheme scheme;
    const std::string user;
    const std::string password;
    const std::string digestSecret;
    const std::string realm;
    const std::string opaque;

    std::mutex mutex;
    std::map<std::string, NonceState> nonces;
    std::uint64_t issuedCount = 0;
};

}  // namespace devsim
