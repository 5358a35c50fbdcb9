// Path functions in the manner of the platform the settings code was written
// against, on Linux paths ('/' separates folders). Narrow text is in the ANSI
// code page, which is also how file names are spelled on disk.
#pragma once

#include <string>

// True unless the path starts at the root ('/'). The empty path is relative.
bool PathIsRelativeA(const std::string& path);
bool PathIsRelativeW(const std::wstring& path);

// Joins folder and file with one '/'. An absolute file is returned as it is;
// an empty folder gives the file, an empty file gives the folder.
std::string PathCombineA(const std::string& folder, const std::string& file);
std::wstring PathCombineW(const std::wstring& folder, const std::wstring& file);

// True when something (file, folder, ...) exists at the path.
bool PathFileExistsA(const std::string& path);
bool PathFileExistsW(const std::wstring& path);

// The process's current folder, empty when it cannot be read.
std::string GetCurrentDirectoryString();
std::wstring GetCurrentDirectoryWString();

// The folder part of a path (text before the last '/'); empty when there is none.
std::string PathFolderOf(const std::string& path);
std::wstring PathFolderOf(const std::wstring& path);

// Creates the folder and its missing parents with the given mode (subject to
// the umask). True when the folder exists afterwards.
bool CreateDirectoryTree(const std::string& path, unsigned mode = 0700);
