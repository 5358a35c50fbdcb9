// Text crossing between the dialog logic (ANSI code page, the locale's
// character set) and the window toolkit (wide strings).
#pragma once

#include <wx/string.h>

#include "platform/CString.h"

namespace kalvor {

// A window shows text up to its first NUL, as the native controls do.
wxString AnsiToWx(const CString& text);
CString WxToAnsi(const wxString& text);

}  // namespace kalvor
