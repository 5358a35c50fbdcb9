/*
 * Checks the fixed lookup tables for HTTP replies against hand-written copies, row by row and in
 * order, and checks that the maps built from those tables agree with them. The MIME table's last
 * row has an empty extension list and serves as the default type. The MIME map leaves that row
 * out, and DefaultMimeType returns a reference to the table's own last row.
 */
#include "common/HttpTables.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpTables, MimeTypes)
{
    // Each first string packs several dot-led extensions into one key, so one row covers both .htm
    // and .html. The map is keyed by the whole packed string, as the at() calls below show. The
    // order here must follow the table, because rows are compared by index.
    const std::pair<const char*, const char*> expected[kMimeTypeCount] = {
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
    for (int i = 0; i < kMimeTypeCount; ++i) {
        // Streaming i names the failing row index in the test output.
        EXPECT_EQ(kMimeTypeTable[i].first, expected[i].first) << i;
        EXPECT_EQ(kMimeTypeTable[i].second, expected[i].second) << i;
    }
    // The map holds every pair but the default one.
    EXPECT_EQ(kMimeTypeMap.size(), static_cast<size_t>(kMimeTypeCount - 1));
    // The i + 1 bound stops before the last, default row, which the map does not hold.
    for (int i = 0; i + 1 < kMimeTypeCount; ++i) EXPECT_EQ(kMimeTypeMap.at(expected[i].first), expected[i].second);
    EXPECT_EQ(kMimeTypeMap.count(""), 0u);
    // Comparing addresses means DefaultMimeType must return the table's own last row, not an equal
    // copy.
    EXPECT_EQ(&DefaultMimeType(), &kMimeTypeTable[kMimeTypeCount - 1]);
}

TEST(HttpTables, StatusCodes)
{
    // The 501 and 401 rows share this text, so one pointer serves both.
    const char* const notRecognized = "The requested method is not recognized by this server.";
    struct Entry {
        int code;
        const char* reason;
        const char* text;
    } expected[kHttpStatusCount] = {
        {200, "OK", ""},
        {302, "Found", "Directories must end with a slash."},
        {408, "Request Timeout", "No request appeared within a reasonable time period."},
        {501, "Not Implemented", notRecognized},
        {401, "Unauthorized", notRecognized},
        {404, "Not Found", "The requested URL was not found on this server."},
        {400, "Bad Request", "Unsupported method."},
        {403, "Forbidden", ""},
        {500, "Internal Server Error", "Internal Server Error"},
    };
    // Unlike the MIME map, the status map holds every row, so no two rows may share a code.
    EXPECT_EQ(kHttpStatusMap.size(), static_cast<size_t>(kHttpStatusCount));
    for (int i = 0; i < kHttpStatusCount; ++i) {
        const Entry& e = expected[i];
        EXPECT_EQ(kHttpStatusTable[i].first, e.code) << i;
        EXPECT_EQ(kHttpStatusTable[i].second.first, e.reason) << i;
        EXPECT_EQ(kHttpStatusTable[i].second.second, e.text) << i;
        // The map's value is a pair of std::string, so the C strings are wrapped before the
        // comparison.
        EXPECT_EQ(kHttpStatusMap.at(e.code), std::make_pair(std::string(e.reason), std::string(e.text)));
    }
}

}  // namespace
