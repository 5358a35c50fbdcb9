// Private-profile (INI) files: "[section]" header lines followed by
// "key=value" lines. Files are UTF-8 text; narrow arguments are in the ANSI
// code page, wide ones are wchar_t. Section and key names match without regard
// to letter case; blanks around names and values are ignored, and one pair of
// matching quotes around a value is removed.
#pragma once

// Reads into out (size characters, NUL included) and returns the number of
// characters copied, not counting the terminating NUL:
//  - section and key given: the key's value, or a copy of def (null: "") when
//    the file, section or key is missing; cut to size - 1 characters.
//  - key null: the key names of the section; section null: all section names.
//    Each name ends with a NUL and the list with one more; a list that does not
//    fit is cut, ends with two NULs, and the result is size - 2.
// A null out or a size of 0 gives 0.
unsigned GetPrivateProfileStringA(const char* section, const char* key, const char* def, char* out,
                                  unsigned size, const char* file);
unsigned GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* def,
                                  wchar_t* out, unsigned size, const wchar_t* file);

// Sets section/key to value, keeping every other line of the file. A null
// value removes the key, a null key removes the section. A missing file is
// created (owner read/write only), a missing folder is not. The file is
// replaced whole (see FileReplacement.h), so a failed write leaves the old
// file as it was; it never grants more than owner read and write, and a
// settings file (or what a link names) of another user is never written.
// Writers in every process take turns through a lock on the file itself; one
// that cannot have it within a few seconds gives up.
// Returns false, changing nothing, when the section is null, when any text
// holds a CR or LF, when the key holds '=' or starts with '[', ';' or '#',
// when the section holds ']', or when the file cannot be written; the
// thread's last error (GetLastError) then says why: EWOULDBLOCK when another
// writer kept the lock, else the system's reason (EACCES for a read-only
// file, EPERM for another user's file, ENOSPC, ...), and where a link or file
// of another user or a folder link stood in the way, SaveRefusalReason
// (SaveRefusal.h) names it.
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file);
bool WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                const wchar_t* file);
