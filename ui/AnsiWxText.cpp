/*
 * Converts between CString and wxString by way of std::string and std::wstring.
 */
#include "AnsiWxText.h"

#include <cstring>

#include "platform/TextEncoding.h"

namespace kalvor {

wxString AnsiToWx(const CString& text)
{
    // strlen stops at the first NUL, so any bytes after an embedded NUL are dropped.
    const char* begin = text.GetString();
    return wxString(AnsiToWideText(std::string(begin, strlen(begin))));
}

CString WxToAnsi(const wxString& text)
{
    return CString(WideToAnsiText(text.ToStdWstring()));
}

}  // namespace kalvor
