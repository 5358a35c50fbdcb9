// One definition of the HTTP tables for the whole program. Within this unit
// the objects are built in the order they are defined: each map after the
// table it is made from.
#include "HttpTables.h"

#include <iterator>

const std::pair<int, std::pair<std::string, std::string>> kHttpStatusTable[kHttpStatusCount] = {
    {200, {"OK", ""}},
    {302, {"Found", "Directories must end with a slash."}},
    {408, {"Request Timeout", "No request appeared within a reasonable time period."}},
    {501, {"Not Implemented", "The requested method is not recognized by this server."}},
    // The same explanatory text as 501: the table has always carried it so.
    {401, {"Unauthorized", "The requested method is not recognized by this server."}},
    {404, {"Not Found", "The requested URL was not found on this server."}},
    {400, {"Bad Request", "Unsupported method."}},
    {403, {"Forbidden", ""}},
    {500, {"Internal Server Error", "Internal Server Error"}},
};

const std::map<int, std::pair<std::string, std::string>> kHttpStatusMap(std::begin(kHttpStatusTable),
                                                                        std::end(kHttpStatusTable));

const std::pair<std::string, std::string> kMimeTypeTable[kMimeTypeCount] = {
    {".htm.html", "text/html"},
    {".xml", "text/xml"},
    {".jpg.jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".png", "image/png"},
    {".txt.h.c.cc.cpp", "text/plain"},
    {".css", "text/css"},
    {".wav", "audio/wav"},
    {".avi", "video/x-msvideo"},
    {".qt.mov", "video/quicktime"},
    {".mpe.mpeg", "video/mpeg"},
    {".mid.midi", "audio/midi"},
    {".mp3", "audio/mpeg"},
    {".cod", "application/vnd.rim.cod"},
    {".jad", "text/vnd.sun.j2me.app-descriptor"},
    {".js", "application/x-javascript"},
    {".exe", "application/octet-stream"},
    {".pkg", "application/octet-stream"},
    {".wasm", "application/wasm"},
    {"", "application/octet-stream"},
};

const std::map<std::string, std::string> kMimeTypeMap(std::begin(kMimeTypeTable), std::end(kMimeTypeTable) - 1);
