/*
 * Splits an http or https URL into service type, server, port and object, matching the scheme
 * without regard to letter case. The text after the scheme is cut at the first '/', '?' or '#'.
 * What follows the cut becomes the object. The authority before it loses its user information and
 * then yields a host and an optional port.
 */
#include "UrlParse.h"

#include <strings.h>

namespace kalvor {

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix, size_t prefixLength)
{
    return text.size() >= prefixLength && strncasecmp(text.c_str(), prefix, prefixLength) == 0;
}

}  // namespace

bool ParseUrl(const CString& url, UrlParts& parts)
{
    // Resetting first means that a failed parse leaves default values in every field it had not
    // yet reached.
    parts = UrlParts();
    const std::string& text = url.str();

    size_t afterScheme = 0;
    unsigned short defaultPort = 0;
    if (StartsWithNoCase(text, "http://", 7)) {
        parts.serviceType = URL_SERVICE_HTTP;
        afterScheme = 7;
        defaultPort = 80;
    } else if (StartsWithNoCase(text, "https://", 8)) {
        parts.serviceType = URL_SERVICE_HTTPS;
        afterScheme = 8;
        defaultPort = 443;
    } else {
        return false;
    }

    size_t authorityEnd = text.find_first_of("/?#", afterScheme);
    if (authorityEnd == std::string::npos) authorityEnd = text.size();
    parts.object = authorityEnd < text.size() ? CString(text.substr(authorityEnd)) : CString("/");

    // User information ends at the last '@' of the authority.
    std::string authority = text.substr(afterScheme, authorityEnd - afterScheme);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);

    // A bracketed IPv6 literal may hold colons of its own.
    size_t portColon;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) {
            parts.server = authority;
            return false;
        }
        parts.server = authority.substr(1, close - 1);
        // After ']' only a ':' with a port, or nothing, may follow: "[::1]x" fails, while
        // "[::1]:8080" gives the server "::1" and port 8080.
        portColon = close + 1 < authority.size() && authority[close + 1] == ':' ? close + 1 : std::string::npos;
        if (close + 1 < authority.size() && portColon == std::string::npos) return false;
    } else {
        // Without brackets the first colon starts the port; with no colon the whole authority is
        // the server.
        portColon = authority.find(':');
        parts.server = authority.substr(0, portColon);
    }

    parts.port = defaultPort;
    if (portColon != std::string::npos) {
        const std::string digits = authority.substr(portColon + 1);
        if (!digits.empty()) {  // "host:" keeps the default port
            // Allowing at most five digits keeps stoul from throwing or overflowing; 0 and values
            // above 65535 are refused after the conversion.
            if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
            const unsigned long value = std::stoul(digits);
            if (value == 0 || value > 65535) return false;
            parts.port = static_cast<unsigned short>(value);
        }
    }
    return !parts.server.IsEmpty();
}

}  // namespace kalvor
