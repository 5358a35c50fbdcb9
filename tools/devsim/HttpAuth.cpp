/*
 * Checks Authorization header values for the simulator. Check serves challenged requests: Basic
 * compares user and password, and Digest recomputes the MD5 response from the stored upper-case
 * MD5 of the password, then requires a nonce that NewNonce issued through Challenges and a nonce
 * count above any seen for it. CheckUnchallenged serves requests that no challenge preceded and
 * accepts the client's own nonce without looking it up. The nonce table is shared by all
 * connection threads under mutex and is capped in size.
 */
#include "HttpAuth.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>

#include "Base64.h"
#include "Md5.h"

namespace devsim {
namespace {

// Cap on remembered nonces. Past it, the earliest issued nonce is evicted, so a client that
// answers a very old challenge gets the "unknown nonce" verdict with staleNonce set.
constexpr std::size_t kMaxNonces = 4096;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// word must be given in lower case. The match is case-insensitive and the word must end the text
// or be followed by a blank, so "Basicx" does not count as Basic.
bool StartsWithWordNoCase(const std::string& text, const std::string& word) {
    if (text.size() < word.size()) return false;
    if (Lower(text.substr(0, word.size())) != word) return false;
    return text.size() == word.size() || text[word.size()] == ' ' || text[word.size()] == '\t';
}

// Strips only spaces and tabs, at both ends.
std::string Trim(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

// Compares without an early exit, so the time taken does not tell how much matched.
bool SameSecret(const std::string& a, const std::string& b) {
    // Unequal lengths return at once, so timing hides only how much of the content matched, not
    // the length.
    if (a.size() != b.size()) return false;
    unsigned diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// One engine, seeded once from random_device, is shared by every caller. The mutex serialises it
// because checks run on many connection threads. Each hex digit takes the low four bits of one
// 64-bit draw.
std::string RandomHex(std::size_t digits) {
    static std::mutex randomMutex;
    static std::mt19937_64 engine{std::random_device{}()};
    std::lock_guard<std::mutex> lock(randomMutex);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < digits; ++i) out.push_back(hex[engine() & 15]);
    return out;
}

}  // namespace

bool ParseAuthScheme(const std::string& text, AuthScheme& scheme) {
    const std::string lower = Lower(text);
    if (lower == "basic") scheme = AuthScheme::Basic;
    else if (lower == "digest") scheme = AuthScheme::Digest;
    else if (lower == "any") scheme = AuthScheme::Any;
    else return false;
    return true;
}

// The second argument of Md5Hex selects the upper-case form. Digest hashes use this text in place
// of the plain password.
std::string DigestCredential(const std::string& password) { return Md5Hex(password, true); }

// Scans comma-separated name=value pairs. For example, `username="admin", nc=00000001, qop=auth`
// gives username→admin, nc→00000001 and qop→auth. A later duplicate name overwrites an earlier
// one.
std::map<std::string, std::string> ParseAuthParams(const std::string& text) {
    std::map<std::string, std::string> params;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
        const std::size_t nameStart = i;
        while (i < n && text[i] != '=' && text[i] != ',') ++i;
        const std::string name = Lower(Trim(text.substr(nameStart, i - nameStart)));
        // A bare name without '=' is stored with an empty value.
        if (i >= n || text[i] == ',') {
            if (!name.empty()) params[name] = "";
            continue;
        }
        ++i;  // '='
        while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::string value;
        if (i < n && text[i] == '"') {
            ++i;
            while (i < n && text[i] != '"') {
                // Inside quotes a backslash takes the next character literally. An unterminated
                // quote takes the rest of the text as the value.
                if (text[i] == '\\' && i + 1 < n) ++i;
                value.push_back(text[i++]);
            }
            if (i < n) ++i;  // closing quote
        } else {
            const std::size_t valueStart = i;
            while (i < n && text[i] != ',') ++i;
            value = Trim(text.substr(valueStart, i - valueStart));
        }
        if (!name.empty()) params[name] = value;
    }
    return params;
}

// password is copied rather than moved because the parameter is read again to derive digestSecret.
// opaque is random for each authenticator and is the same in every challenge it issues.
HttpAuthenticator::HttpAuthenticator(AuthScheme scheme, std::string user, std::string password, std::string realm)
    : scheme(scheme),
      user(std::move(user)),
      password(password),
      digestSecret(DigestCredential(password)),
      realm(std::move(realm)),
      opaque(RandomHex(32)) {}

HttpAuthenticator::Verdict HttpAuthenticator::Check(const std::string& authorization, const std::string& method,
                                                    const std::string& uri) {
    const std::string value = Trim(authorization);
    // An empty or blank header fails with staleNonce false, so the caller answers 401 with fresh
    // challenges.
    if (value.empty()) return {false, false, "no credentials"};
    if (StartsWithWordNoCase(value, "basic")) {
        if (scheme == AuthScheme::Digest) return {false, false, "Basic not accepted"};
        // substr(5) drops the word "Basic", and the token that remains is trimmed before it is
        // decoded.
        return CheckBasic(Trim(value.substr(5)));
    }
    if (StartsWithWordNoCase(value, "digest")) {
        if (scheme == AuthScheme::Basic) return {false, false, "Digest not accepted"};
        return CheckDigest(value.substr(6), method, uri);
    }
    return {false, false, "unknown scheme"};
}

HttpAuthenticator::Verdict HttpAuthenticator::CheckBasic(const std::string& credentials) const {
    std::string decoded;
    if (!Base64Decode(credentials, decoded)) return {false, false, "Basic: bad Base64"};
    const std::size_t colon = decoded.find(':');
    if (colon == std::string::npos) return {false, false, "Basic: no colon"};
    // The user is everything before the first colon and the password is everything after it, so a
    // password may itself contain colons.
    const bool userOk = decoded.compare(0, colon, user) == 0;
    const bool passwordOk = SameSecret(decoded.substr(colon + 1), password);
    if (!userOk || !passwordOk) return {false, false, "Basic: wrong user or password"};
    return {true, false, ""};
}

// Checks user, realm, algorithm, qop and the response itself; the caller
// checks the uri and the nonce. count receives the nonce count (0 without qop).
HttpAuthenticator::Verdict HttpAuthenticator::CheckDigestResponse(std::map<std::string, std::string>& params,
                                                                  const std::string& method,
                                                                  std::uint64_t& count) const {
    // params is not const: operator[] inserts an empty entry for each absent name, so a missing
    // field reads as "" in the checks below.
    const std::string& nonce = params["nonce"];
    const std::string algorithm = Lower(params["algorithm"]);
    const std::string& qop = params["qop"];
    count = 0;
    if (params["username"] != user) return {false, false, "Digest: wrong user"};
    if (params["realm"] != realm) return {false, false, "Digest: wrong realm"};
    // A missing algorithm means MD5, and the value is lowered, so "MD5" and "md5" are both
    // accepted.
    if (!algorithm.empty() && algorithm != "md5") return {false, false, "Digest: unsupported algorithm"};
    if (!qop.empty() && qop != "auth") return {false, false, "Digest: unsupported qop"};
    // The response must have 32 characters, the length of an MD5 hex digest.
    if (nonce.empty() || params["response"].size() != 32) return {false, false, "Digest: incomplete"};

    // HA1 uses digestSecret (the upper-case MD5 of the password) where the plain password would
    // go, so a client must hash with that credential.
    const std::string ha1 = Md5Hex(user + ":" + realm + ":" + digestSecret);
    const std::string ha2 = Md5Hex(method + ":" + params["uri"]);
    std::string expected;
    // Without qop the response is MD5(HA1:nonce:HA2). With qop "auth" it also takes nc, cnonce and
    // qop, in that order.
    if (qop.empty()) {
        expected = Md5Hex(ha1 + ":" + nonce + ":" + ha2);
    } else {
        const std::string& nc = params["nc"];
        if (nc.size() != 8 || params["cnonce"].empty()) return {false, false, "Digest: bad nc or cnonce"};
        char* end = nullptr;
        // nc is eight hex digits: "0000000a" gives count 10. A zero count is refused, so that 0
        // can mean "no qop" to the caller.
        count = std::strtoull(nc.c_str(), &end, 16);
        if (*end != '\0' || count == 0) return {false, false, "Digest: bad nc"};
        expected = Md5Hex(ha1 + ":" + nonce + ":" + nc + ":" + params["cnonce"] + ":" + qop + ":" + ha2);
    }
    if (!SameSecret(Lower(params["response"]), expected)) return {false, false, "Digest: wrong response"};
    return {true, false, ""};
}

HttpAuthenticator::Verdict HttpAuthenticator::CheckDigest(const std::string& paramText, const std::string& method,
                                                          const std::string& uri) {
    auto params = ParseAuthParams(paramText);
    // The uri of the header must name the request's own target.
    const std::string& digestUri = params["uri"];
    // The query part of the header's uri is ignored: "/GetImageConfig/1?x=1" matches the request
    // target "/GetImageConfig/1".
    if (digestUri.substr(0, digestUri.find('?')) != uri) return {false, false, "Digest: uri does not match request"};

    std::uint64_t count = 0;
    // The hash is verified before the nonce lookup, so only a correct response over an unknown
    // nonce gets staleNonce. That flag makes Challenges add stale=true.
    Verdict verdict = CheckDigestResponse(params, method, count);
    if (!verdict.ok) return verdict;

    // The lock covers only the nonce table; the hashing above runs without it.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = nonces.find(params["nonce"]);
    if (it == nonces.end()) return {false, true, "Digest: unknown nonce"};
    // A count of 0 (no qop) skips the nc check entirely.
    if (count != 0) {
        // Counts must rise strictly for each nonce: after nc 00000002, a request with 00000002 or
        // 00000001 is refused.
        if (count <= it->second.lastCount) return {false, false, "Digest: replayed nc"};
        it->second.lastCount = count;
    }
    return {true, false, ""};
}

HttpAuthenticator::Verdict HttpAuthenticator::CheckUnchallenged(const std::string& authorization,
                                                                const std::string& method, const std::string& uri) {
    const std::string value = Trim(authorization);
    // Values that are not Digest, including empty and Basic ones, go through the ordinary Check.
    if (!StartsWithWordNoCase(value, "digest")) return Check(authorization, method, uri);
    if (scheme == AuthScheme::Basic) return {false, false, "Digest not accepted"};

    auto params = ParseAuthParams(value.substr(6));
    // Removes one leading slash, so "GetDeviceInfo" and "/GetDeviceInfo" compare equal.
    auto withoutSlash = [](const std::string& text) { return text.empty() || text[0] != '/' ? text : text.substr(1); };
    if (withoutSlash(params["uri"]) != withoutSlash(uri)) return {false, false, "Digest: uri does not match request"};
    std::uint64_t count = 0;
    Verdict verdict = CheckDigestResponse(params, method, count);
    // When the request's method fails, the response is recomputed with "GET" in HA2. The verdict
    // of that second try is the one returned.
    if (!verdict.ok && method != "GET") verdict = CheckDigestResponse(params, "GET", count);
    return verdict;
}

std::string HttpAuthenticator::NewNonce() {
    // Generated outside this object's lock, because RandomHex has its own mutex.
    std::string nonce = RandomHex(32);
    std::lock_guard<std::mutex> lock(mutex);
    // Eviction scans the whole map: at 4096 entries, each new nonce removes the one with the
    // smallest issue number.
    if (nonces.size() >= kMaxNonces) {
        auto oldest = std::min_element(nonces.begin(), nonces.end(), [](const auto& a, const auto& b) {
            return a.second.issued < b.second.issued;
        });
        nonces.erase(oldest);
    }
    // issuedCount gives nonces a strictly rising issue order starting at 1. lastCount 0 lets any
    // nc of 1 or more pass the first time.
    nonces[nonce] = NonceState{++issuedCount, 0};
    return nonce;
}

// Each call issues and stores a new nonce, so every 401 answer adds an entry to the table until
// the cap is reached.
std::vector<std::string> HttpAuthenticator::Challenges(bool staleNonce) {
    std::vector<std::string> challenges;
    // Digest is offered for Digest and Any, first, and Basic comes after it. Any therefore yields
    // two challenge values.
    if (scheme != AuthScheme::Basic) {
        std::string digest = "Digest realm=\"" + realm + "\", qop=\"auth\", algorithm=MD5, nonce=\"" + NewNonce() +
                             "\", opaque=\"" + opaque + "\"";
        if (staleNonce) digest += ", stale=true";
        challenges.push_back(digest);
    }
    if (scheme != AuthScheme::Digest) challenges.push_back("Basic realm=\"" + realm + "\"");
    return challenges;
}

}  // namespace devsim
