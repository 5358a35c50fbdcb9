// Folder listings: the entries directly inside one folder, the way the
// catalogue searches its request-file folders. Results are sorted by name
// (byte order) so that every machine lists the same folder the same way.
#pragma once

#include <string>
#include <vector>

namespace kalvor {

// Names (without the folder) of the sub-folders of folder; "." and ".." are
// left out. A symbolic link to a folder counts as a folder. A missing or
// unreadable folder gives an empty list.
std::vector<std::string> ListSubFolders(const std::string& folder);

// Names (without the folder) of the entries of folder that are not folders
// and whose name ends with extension, ASCII letters in either case (".xml"
// also finds ".XML" and ".Xml").
std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& extension);

// True when path names a regular file (following symbolic links): one that
// can be read whole without blocking, unlike a FIFO or a device.
bool IsRegularFile(const std::string& path);

}  // namespace kalvor
