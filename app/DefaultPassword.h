// The device's default password. The program holds no password of its own:
// the default lives in the settings file shipped beside the executable
// (kPasswordSetting, ConnectionSettings.h), the file that also serves as the
// fallback of the per-user settings.
#pragma once

#include "platform/CString.h"

// The default password as the shipped settings file holds it, in the ANSI
// code page; empty when no default is configured. A password the user saved
// in the per-user settings does not change it.
CString DefaultDevicePassword();

// The Base64 text of the default password (eight characters for six digits).
// The built-in bodies carry it where a password belongs, and composing a
// request replaces its first occurrence in a body with the Base64 text of the
// typed password. Empty when no default is configured: then there is nothing
// to look for, and callers must not search a body for the empty text.
CString DefaultPasswordBase64();
