// Pieces of request composition that need no dialog: the interface named by a
// long-connection request file's path, and the server-address patch.
#pragma once

#include <string>

#include "CString.h"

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
