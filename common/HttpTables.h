// Constant HTTP vocabulary: file extensions to MIME content types, and status
// codes to their reason phrases and explanatory texts, each with a lookup map
// built from it. Built once during static initialisation and never changed;
// other units must not read them from their own static initialisers.
#pragma once

#include <map>
#include <string>
#include <utility>

// Extension lists (each extension with its dot, written one after the other,
// ".htm.html") and their content types; the last pair, with the empty list,
// is the default type.
constexpr int kMimeTypeCount = 20;
extern const std::pair<std::string, std::string> kMimeTypeTable[kMimeTypeCount];
// Built from every pair but the default one.
extern const std::map<std::string, std::string> kMimeTypeMap;
inline const std::pair<std::string, std::string>& DefaultMimeType() { return kMimeTypeTable[kMimeTypeCount - 1]; }

// Status code -> (reason phrase, explanatory text; empty when there is none).
constexpr int kHttpStatusCount = 9;
extern const std::pair<int, std::pair<std::string, std::string>> kHttpStatusTable[kHttpStatusCount];
extern const std::map<int, std::pair<std::string, std::string>> kHttpStatusMap;
