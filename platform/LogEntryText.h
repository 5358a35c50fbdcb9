// The text of a log entry's parts: messages bounded in length, and escaped so
// that no message can forge an entry, drive a terminal or reorder a line.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace kalvor {

// Message bytes one entry holds at most; the rest is only counted, so that an
// entry costs little and the log's size limit holds whatever a device sends.
constexpr size_t kLogMessageLimit = 64 * 1024;

struct BoundedLogMessage {
    std::string text;      // at most kLogMessageLimit bytes
    size_t notLogged = 0;  // bytes of the message beyond them
};

// The printf-style message, formatted no further than the limit.
BoundedLogMessage FormatLogMessage(const char* format, va_list args);

// Appends text[0, length): line breaks (LF, CRLF) as a TAB-indented
// continuation when allowBreaks, every other control character, Unicode line
// separator and bidirectional control, and every byte that is not UTF-8, as
// \xNN per byte.
void AppendLogText(std::string& out, const char* text, size_t length, bool allowBreaks);

}  // namespace kalvor
