// Pieces of request composition that need no dialog: the request head, the
// interface named by a long-connection request file's path, and the
// server-address patch.
#pragma once

#include <string>
#include <string_view>

#include "platform/CString.h"

// Passed as contentLength when the head has no Content-Length line.
constexpr long long kNoContentLength = -1;

// Appends the head every request starts with: "POST /<path> HTTP/1.1", the
// Authorization line, User-Agent, "Host: " with host and blanksAfterHost (the
// long form has always sent two blanks there), and, for a contentLength of 0
// or more, its Content-Length line. Each line ends in CR LF; the blank line
// that ends the head is the caller's, since the long form adds lines first.
void AppendRequestHead(std::string& text, std::string_view path, std::string_view authorizationLine,
                       std::string_view host, std::string_view blanksAfterHost, long long contentLength);

// The interface of a request file: the text after the first "SUBSCRIBE_" up to
// the first "_test" behind it. A path without both markers has no interface
// (empty text). E.g. ".../SUBSCRIBE_SetSubscribe_test.xml" gives SetSubscribe.
CString InterfaceFromRequestPath(const std::string& path);

// Puts address in place of the CDATA text of the body's first "serverAddress"
// value and corrects Content-Length by the difference in length, so that it
// still counts the body. True when the text was patched; false (text
// unchanged) when the address is empty or the text has no such value or no
// Content-Length header.
bool PatchServerAddress(std::string& text, const std::string& address);

// Replaces the first occurrence of what in text by with. False when what is
// empty or absent.
bool ReplaceFirst(CString& text, const CString& what, const CString& with);
