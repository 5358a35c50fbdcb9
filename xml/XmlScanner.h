// The scanner under the parser, the readers and the editor, and the text
// routines they share: internal to xml/ (tests and fuzz targets reach in).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "XmlDocument.h"

namespace xml_detail
{
// Scanner token flags: a start tag that ends with "/>"; an end tag that is
// exactly "</" + the name the parser expected + ">". (The parser's own scan
// also passes a start tag's name length in the ELEM_NAME_LENGTH_MASK bits.)
enum
{
    TOKEN_EMPTY_ELEMENT = 0x10000,
    TOKEN_EXPECTED_END_TAG = 0x20000,
};

// Scan results of ScanNode besides the node types (XmlNodeType).
enum
{
    SCAN_END_OF_TEXT = -2,
    SCAN_MALFORMED = -1,
    SCAN_END_TAG = 0,
    SCAN_START_TAG = 1,
};

// Cursor flags: the current token is a quoted value; the scanner leaves the
// names of start tags in nameStart/nameLength only (no copy into text); the
// scanner leaves the message of a malformed node unformatted (see
// MalformedMessage).
enum
{
    CURSOR_QUOTED = 0x8000,
    CURSOR_NAMES_BY_OFFSET = 0x10000,
    CURSOR_DEFER_MESSAGES = 0x20000,
};

// The scanner's result record; also the insertion descriptor of the editor.
struct NodeToken
{
    int kind = 0;
    int start = 0;
    int length = 0;
    int flags = 0;
    std::string text;
    int nameStart = 0;   // where the name of a start tag or target lies in the text
    int nameLength = 0;
    // The message of a malformed node, unformatted: a format taking a word
    // and the token's start.
    const char* messageFormat = nullptr;
    const char* messageWord = nullptr;

    NodeToken() = default;
    explicit NodeToken(int tokenFlags) : flags(tokenFlags) {}
};

constexpr int kXmlMarkBlockBits = 12;

// The scanning cursor over a NUL-terminated text of known length.
struct TagCursor
{
    int tokenStart = 0;
    int tokenEnd = -1;  // tokenStart - 1 when the token is empty
    int next = 0;
    const char* text = "";
    int textLength = 0;
    int flags = 0;
    int attrStart = 0;
    int attrGap = 0;
    // Optional: one byte per block of 2^kXmlMarkBlockBits bytes of the text,
    // 0 when the block holds no '<', '>' or NUL (such blocks are passed over
    // unread when text is scanned). Null when the text has no marks.
    const unsigned char* blockMarks = nullptr;

    TagCursor() = default;
    TagCursor(const std::string& source, int docFlags)
        : text(source.c_str()), textLength(static_cast<int>(source.size())), flags(docFlags)
    {
    }

    // Whether `name` names the current token: equal (ASCII case ignored with
    // DOC_CASE_INSENSITIVE) up to the token's length, and the name ends there or
    // continues with one of " =/[]" (a path tail such as item[2] or item/x).
    bool TokenNameMatches(const char* name) const;
};

// Shared text routines.
bool SkipWhitespace(const char* text, int& offset);
bool ScanName(TagCursor& cursor);
std::string TokenText(const TagCursor& cursor);
// The message of the malformed node the token holds.
std::string MalformedMessage(const NodeToken& token);
bool LocateAttribute(TagCursor& cursor, const char* name, int n);
std::string DecodeEntities(const char* text, int length);
bool BuildNodeMarkup(std::string& out, int type, const char* text);
// Copies `length` bytes into `to` and marks, block by block, where a '<', '>'
// or NUL occurs (see TagCursor::blockMarks).
void CopyWithBlockMarks(std::string& to, std::vector<unsigned char>& marks, const char* from, size_t length);
// Whether `name` can be written as a tag name that reads back as itself,
// judged by its characters alone (names of the usual form only).
bool IsWritableElementName(const char* name);
// Raw file transfer. The result text is "<n> bytes" or the system's error text.
// Reading takes regular files only and replaces `text` only after a whole read;
// writing replaces a regular file through a new file renamed over it.
bool ReadTextFile(const char* path, std::string& text, std::string* result);
bool WriteTextFile(const char* path, const std::string& text, std::string* result);

// Scans one node from the cursor's `next`; returns a SCAN_* value or a node type.
int ScanNode(TagCursor& cursor, NodeToken& token);
// The same, but passes over text and white space nodes (for the parser,
// which has no use for them), and marks an end tag that is exactly
// "</" + text[expectStart, expectStart + expectLength) + ">".
int ScanMarkupNode(TagCursor& cursor, NodeToken& token, int expectStart = 0, int expectLength = 0);

}  // namespace xml_detail
