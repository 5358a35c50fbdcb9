// The path of a loaded module's file. A module handle is what dlopen returned;
// a null handle means the running executable.
#pragma once

#include <string>

#include "platform/CString.h"

using HMODULE = void*;

// Full path of the module's file, empty when it cannot be found.
std::string GetModuleFilePathA(HMODULE module = nullptr);
std::wstring GetModuleFilePathW(HMODULE module = nullptr);

// Buffer forms in the manner of the platform call the settings code was written
// against: copies at most size - 1 characters plus a NUL, returns the number
// copied (without the NUL); returns size when the path was cut, 0 on failure.
unsigned GetModuleFileNameA(HMODULE module, char* buffer, unsigned size);
unsigned GetModuleFileNameW(HMODULE module, wchar_t* buffer, unsigned size);

// The folder of the running executable, without a trailing '/'; empty when
// the executable's path cannot be found. Pictures, request files and the
// catalogue's folders lie there.
CString GetModulePath();
// Tests point GetModulePath at a folder of their own; an empty text restores the real one.
void SetModulePathForTesting(const CString& folder);
