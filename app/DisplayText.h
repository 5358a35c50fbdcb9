// Received UTF-8 text as the panes show it: in the ANSI code page, with every
// line feed preceded by a carriage return, as the edit controls want their
// line breaks.
#pragma once

#include <cstddef>
#include <string>

#include "platform/CString.h"

// Every "\n" preceded by "\r" (an existing "\r\n" becomes "\r\r\n").
void BreakLinesForDisplay(std::string& text);

// Utf8ToAnsi of the length bytes at text (read up to the first NUL), then
// BreakLinesForDisplay; empty when the text is not valid UTF-8. In a UTF-8
// locale this is one check and one copy, without the intermediate text.
CString Utf8ToDisplayText(const char* text, size_t length);

// A pane shows at most this many bytes of one message: the window lays a
// line out on the user-interface thread at about 0.7 s a MiB, and a message
// may be a single line of 64 MiB.
constexpr size_t kPaneTextLimit = 128 * 1024;

// What a pane shows of a received message (UTF-8, read up to its first NUL):
// Utf8ToAnsi of it, with breakLines also BreakLinesForDisplay; empty when the
// whole message is not valid UTF-8. Of a message longer than the limit only
// its first bytes up to the limit are converted (ending on a whole
// character), followed by the line of LeftOutLine.
CString Utf8ToPaneText(const char* text, size_t length, bool breakLines, size_t limit = kPaneTextLimit);

// The line that ends a pane showing only the first part of a message.
std::string LeftOutLine(size_t leftOutBytes);

// What a pane shows instead of a text of that many bytes that there was not
// enough memory to convert or show.
CString NotEnoughMemoryText(size_t bytes);

// Utf8ToPaneText; when there is not enough memory for it, NotEnoughMemoryText
// and a log line.
CString PaneTextOrMemoryNote(const char* text, size_t length, bool breakLines);
