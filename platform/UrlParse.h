// URL parsing into service type, server, object and port, the way the dialog
// splits "http://" + address (+ ":" + port) to find the Host of a request.
#pragma once

#include "CString.h"

namespace kalvor {

enum UrlService { URL_SERVICE_UNKNOWN = 0, URL_SERVICE_HTTP = 3, URL_SERVICE_HTTPS = 4 };

struct UrlParts {
    int serviceType = URL_SERVICE_UNKNOWN;
    CString server;          // host name or address, without user info and port
    CString object;          // path, query and fragment; "/" when the URL has none
    unsigned short port = 0; // the explicit port, else the service's default
};

// Splits an http:// or https:// URL. False when the scheme is not one of
// these, the server part is empty or the port is not a number from 1 to
// 65535; the fields found before the failure are still filled in.
bool ParseUrl(const CString& url, UrlParts& parts);

}  // namespace kalvor
