// Received UTF-8 text as the panes show it: in the ANSI code page, with every
// line feed preceded by a carriage return, as the edit controls want their
// line breaks.
#pragma once

#include <cstddef>
#include <string>

#include "CString.h"

// Every "\n" preceded by "\r" (an existing "\r\n" becomes "\r\r\n").
void BreakLinesForDisplay(std::string& text);

// Utf8ToAnsi of the length bytes at text (read up to the first NUL), then
// BreakLinesForDisplay; empty when the text is not valid UTF-8. In a UTF-8
// locale this is one check and one copy, without the intermediate text.
CString Utf8ToDisplayText(const char* text, size_t length);
