// CXmlDocument: an XML text held in memory together with an index of the
// positions of its elements. Nothing is copied out of the text into node
// objects: each element is a small record of offsets into the text, linked to
// its parent, first child and siblings. The text is handled as bytes (UTF-8
// passes through unchanged); every offset is a byte offset from its start.
//
// The parser is forgiving and treats its input as hostile: it always builds an
// index, reports the first problem it meets in the result text, marks the
// elements concerned, and never lets an offset or length reach outside the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "XmlTextCopy.h"

namespace xml_detail
{
struct NodeToken;
struct TagCursor;
}  // namespace xml_detail

// Node types, as kept in the cursor and returned by the node operations.
enum XmlNodeType
{
    XML_NODE_ELEMENT = 1,
    XML_NODE_TEXT = 2,
    XML_NODE_WHITESPACE = 4,
    XML_NODE_CDATA = 8,
    XML_NODE_PI = 16,
    XML_NODE_COMMENT = 32,
    XML_NODE_DOCTYPE = 64,
    XML_NODE_END_TAG = 128,
    XML_NODE_ERROR = 0x8000,
};

// Document flags.
enum
{
    DOC_CASE_INSENSITIVE = 8,  // tag and attribute names compare ignoring ASCII case
};

// Element flag bits (bits 0-15 of an element's flags hold its nesting level).
enum
{
    ELEM_LEVEL_MASK = 0xFFFF,
    // Bits 24-30: the length of the element's name as the readers take it
    // (ScanName from start + 1), kept by the parser where it is below 128;
    // 0 when it is not kept and the name is read from the text. A change of
    // the start tag drops it (see ElemRecord::KeptNameLength).
    ELEM_NAME_LENGTH_SHIFT = 24,
    ELEM_NAME_LENGTH_MASK = 0x7F000000,
    ELEM_REMOVED = 0x20000,
    ELEM_FIRST_CHILD = 0x80000,
    ELEM_NO_END_TAG = 0x100000,
    ELEM_CONTENT_ERROR = 0x200000,
    ELEM_PARSE_ERROR = 0x800000,
};

// Editing options (one int of bits, also carried by the insertion descriptor).
enum
{
    EDIT_CDATA = 0x1,              // write data as a CDATA section
    EDIT_NO_BREAK = 0x2,           // no CR LF, insertion point not moved over white space
    EDIT_SPACED_EMPTY = 0x4,       // an element without data ends with " />"
    EDIT_KEEP_REFS = 0x8,          // escaping keeps well-formed references as written
    EDIT_NO_END_TAG = 0x10,        // write a lone start tag "<name>"
    EDIT_ESCAPE_QUOTES = 0x100,    // escaping also replaces ' and "
    EDIT_REPLACE_CONTENT = 0x1000, // (descriptor only) replace the parent's whole content
    EDIT_INSERT_BEFORE = 0x2000,   // insert before the reference instead of after it
    EDIT_CHILD = 0x4000,           // add under the main element, relative to the child
};

// One element of the index. The start-tag and end-tag lengths are kept in
// fields of their own so that no tag length can wrap, however long the tag.
struct ElemRecord
{
    int start;          // offset of the element's '<'
    int length;         // through the '>' of its end tag (of its start tag when it has none)
    int startTagLength; // length of the start tag; 0 only for the document record
    int endTagLength;   // length of the end tag; 0 when there is none
    int flags;          // level in bits 0-15, ELEM_* bits above
    int parent;         // 0 = the document record
    int firstChild;     // 0 = none
    int nextSibling;    // 0 = last
    int prevSibling;    // in the first child: the last child of the parent

    int ContentStart() const { return start + startTagLength; }
    int ContentLength() const { return length - startTagLength - endTagLength; }
    int End() const { return start + length; }
    int Level() const { return flags & ELEM_LEVEL_MASK; }
    int KeptNameLength() const { return (flags & ELEM_NAME_LENGTH_MASK) >> ELEM_NAME_LENGTH_SHIFT; }
};

// One saved position: the name it was saved under, the element index and
// which level of the cursor it held.
struct NamedPosition
{
    std::string name;
    int pos = 0;
    int flags = 0;
};

// Named-position flags. Neither NP_MAIN nor NP_CHILD: the parent position.
enum
{
    NP_MAIN = 1,
    NP_CHILD = 2,
    NP_USED = 4,  // the slot holds a saved position
    NP_LAST = 8,  // the last slot of its bucket's array
};

// Seven buckets of slots; a bucket's array is empty until a name lands in it.
struct NamedPositionTable
{
    static constexpr int kBuckets = 7;
    std::vector<NamedPosition> buckets[kBuckets];
};

class CXmlDocument
{
public:
    // The same constants, reachable through the class as well.
    static constexpr int XML_NODE_ELEMENT = ::XML_NODE_ELEMENT;
    static constexpr int XML_NODE_TEXT = ::XML_NODE_TEXT;
    static constexpr int XML_NODE_WHITESPACE = ::XML_NODE_WHITESPACE;
    static constexpr int XML_NODE_CDATA = ::XML_NODE_CDATA;
    static constexpr int XML_NODE_PI = ::XML_NODE_PI;
    static constexpr int XML_NODE_COMMENT = ::XML_NODE_COMMENT;
    static constexpr int XML_NODE_DOCTYPE = ::XML_NODE_DOCTYPE;
    static constexpr int XML_NODE_END_TAG = ::XML_NODE_END_TAG;
    static constexpr int XML_NODE_ERROR = ::XML_NODE_ERROR;
    static constexpr int EDIT_CDATA = ::EDIT_CDATA;
    static constexpr int EDIT_NO_BREAK = ::EDIT_NO_BREAK;
    static constexpr int EDIT_SPACED_EMPTY = ::EDIT_SPACED_EMPTY;
    static constexpr int EDIT_KEEP_REFS = ::EDIT_KEEP_REFS;
    static constexpr int EDIT_NO_END_TAG = ::EDIT_NO_END_TAG;
    static constexpr int EDIT_ESCAPE_QUOTES = ::EDIT_ESCAPE_QUOTES;
    static constexpr int EDIT_REPLACE_CONTENT = ::EDIT_REPLACE_CONTENT;
    static constexpr int EDIT_INSERT_BEFORE = ::EDIT_INSERT_BEFORE;
    static constexpr int EDIT_CHILD = ::EDIT_CHILD;
    static constexpr int DOC_CASE_INSENSITIVE = ::DOC_CASE_INSENSITIVE;

    // The document's Base64 coder (RFC 4648 alphabet, no line breaks) with
    // the decimal and UTF-8 routines it shares; it holds no state.
    class CBase64Coder
    {
    public:
        CBase64Coder() = default;
        virtual ~CBase64Coder() = default;

        // Replaces the text in buf by its Base64; buf needs room for
        // 4 * ceil(n / 3) + 1 bytes.
        void EncodeInPlace(char* buf) const;
        // Decodes up to the NUL or the first '='; out needs strlen(text) + 1
        // bytes. Returns the number of bytes written (a NUL follows them).
        int Decode(const char* text, char* out) const;
        static char DigitChar(uint8_t value);
        // Writes the value truncated toward zero, saturated to 0..2147483647.
        int NumberToDecimal(double value, char* buf) const;
        void AppendDigits(int value, char* buf, int& count, int& scratch) const;
        char* NumberToText(double value, char* buf) const;
        static int Utf8LeadLength(uint8_t lead);
        // Reads one sequence without looking past a NUL (missing bytes count as 0).
        int ReadUtf8Char(const unsigned char* p, uint32_t& codePoint) const;
        uint32_t Utf8CodePoint(const unsigned char* p) const;
        // Appends src to the text in dst, writing every character of more than
        // one byte as prefix, its decimal code point and suffix.
        char* Utf8ToReferences(char* dst, const char* src, const char* prefix, const char* suffix) const;
    };

    // Parses the first `length` bytes of `text` (NULL = empty, -1 = up to the NUL).
    // The caller keeps its text; the document holds a copy.
    explicit CXmlDocument(const char* text = nullptr, int length = -1);
    // Takes over `text` without copying it, then parses it.
    explicit CXmlDocument(std::string&& text);
    CXmlDocument(const CXmlDocument& other);
    CXmlDocument(CXmlDocument&& other);
    ~CXmlDocument();
    CXmlDocument& operator=(const CXmlDocument& other);
    CXmlDocument& operator=(CXmlDocument&& other);

    // ---- text and parse ----
    bool SetDocumentText(const char* text);
    bool SetDocumentText(const char* text, int length);
    bool SetDocumentText(const std::string& text);
    bool SetDocumentText(std::string&& text);
    bool CheckWellFormed() const;
    const std::string& GetDocumentText() const { return docText; }
    // Hands the text back without copying it; the document is then empty.
    std::string ReleaseDocumentText();
    const std::string& GetResultText() const { return resultText; }
    // The last parse ran out of memory: the text stays, the index is left
    // empty, and the result text says so.
    bool ParseRanOutOfMemory() const;
    int GetDocFlags() const { return docFlags; }
    // Name comparisons follow the new flags at once; the element tree follows
    // them from the next parse (SetDocumentText) on.
    void SetDocFlags(int flags) { docFlags = flags; }

    // ---- navigation ----
    // The walk through every element is inline: stepping to the next
    // element, into and out of one, costs no call.
    bool FindElement(const char* name = nullptr)
    {
        if (name != nullptr && name[0] != '\0')
            return FindNamedElement(name);
        if (elements.capacity == 0)
            return false;
        const int e = mainPos ? Rec(mainPos).nextSibling : Rec(parentPos).firstChild;
        if (e == 0)
            return false;
        SetPositions(Rec(e).parent, e, 0);
        return true;
    }
    bool FindChildElement(const char* name = nullptr);
    bool FindFirstElement(const char* name = nullptr);
    bool FindNthElement(const char* name, int n);
    bool EnterElement()
    {
        if (mainPos == 0 || nodeType != XML_NODE_ELEMENT)
            return false;
        SetPositions(mainPos, childPos, 0);
        return true;
    }
    bool LeaveElement()
    {
        if (parentPos == 0)
            return false;
        const int oldParent = parentPos;
        SetPositions(Rec(oldParent).parent, oldParent, mainPos);
        return true;
    }
    void ResetMainPosition();
    int SeekNode(int mask = 0);

    // ---- reading ----
    // The common cases of the readers are inline as well: the name of an
    // element whose name length the parser kept, and the attributes of the
    // tag whose attributes were read last (see TagAttributes).
    std::string GetNodeName() const
    {
        if (nodeLength == 0 && IsElementPos(mainPos))
        {
            const ElemRecord& r = Rec(mainPos);
            const int kept = r.KeptNameLength();
            if (kept != 0 && r.start + 1 + kept < static_cast<int>(docText.size()))
                return xml_detail::CopyText(docText.data() + r.start + 1, static_cast<size_t>(kept));
        }
        return ReadNodeName();
    }
    std::string GetElementData(int pos) const;
    std::string GetElementData() const { return GetElementData(mainPos); }
    std::string GetAttribute(int pos, const char* name) const;
    std::string GetAttribute(const char* name) const
    {
        if (const TagAttributes* tag = KeptElementAttributes(mainPos))
            if (name != nullptr && (docFlags & DOC_CASE_INSENSITIVE) == 0)
                for (const TagAttributes::Attribute& a : tag->attributes)
                {
                    const int n = a.nameEnd - a.nameStart + 1;
                    if (!StartsAttributeName(docText.data() + a.nameStart, n, name))
                        continue;
                    // The first name that matches: its value when it is the
                    // whole name and reads as it stands; else the full reader
                    // (a path tail, references) answers.
                    if (name[n] == '\0' && a.plain)
                        return xml_detail::CopyText(docText.data() + a.valueStart,
                                                    static_cast<size_t>(a.valueEnd - a.valueStart + 1));
                    break;
                }
        return GetAttribute(mainPos, name);
    }
    std::string GetAttributeName(int n) const
    {
        const TagAttributes* tag = KeptElementAttributes(mainPos);
        if (tag == nullptr)
        {
            tag = mainPos != 0 && nodeType == XML_NODE_ELEMENT ? ElementAttributes(mainPos) : PiAttributes();
            if (tag == nullptr)
                return std::string();
        }
        if (n < 0 || static_cast<size_t>(n) >= tag->attributes.size())
            return std::string();
        const TagAttributes::Attribute& a = tag->attributes[static_cast<size_t>(n)];
        return xml_detail::CopyText(docText.data() + a.nameStart, static_cast<size_t>(a.nameEnd - a.nameStart + 1));
    }
    std::string GetElementName(int pos) const;
    std::string GetInnerMarkup(int pos) const;
    std::string GetElementMarkup(int pos) const;
    std::string BuildElementPath(int pos) const;

    // ---- editing ----
    bool AddElement(const char* name, const char* data, int flags);
    bool AddElement(const std::string& name, const std::string& data, int flags);
    bool AddElement(const char* name, int value, int flags);
    bool AddElement(const char* name, int64_t value, int flags);
    bool SetElementData(const std::string& data, int flags);
    bool SetDataAt(int pos, const char* data, int flags);
    bool SetDataAt(int pos, int value);

    // ---- nodes, sub-documents, attributes and removal ----
    bool AppendNode(int type, const char* text, int flags);
    bool AddSubDocument(const char* markup, int flags);
    bool ReplaceContent(const char* markup);
    bool SetAttributeAt(int pos, const char* name, const char* value);
    bool SetAttributeAt(int pos, const char* name, int value);
    bool DeleteElement();
    bool DeleteChildElement();
    bool DeleteNode();

    // ---- Base64 in data and attributes ----
    bool AddBase64Element(const char* name, const char* data, int unused = 0);
    bool SetBase64Data(const char* data, int flags);
    bool SetBase64Attribute(const char* name, const char* value);
    std::string GetBase64Data() const;
    std::string GetBase64Attribute(const std::string& name) const;

    // ---- files ----
    bool LoadFromFile(const char* path);
    bool SaveToFile(const char* path);

    // ---- named positions ----
    bool SaveNamedPosition(const char* name);
    bool RestoreNamedPosition(const char* name);
    // Number of slots in the bucket array that `name` falls into (0 = none yet).
    int GetNamedPositionBucketSize(const char* name) const;

    // ---- cursor and index inspection ----
    int GetParentPos() const { return parentPos; }
    int GetMainPos() const { return mainPos; }
    int GetChildPos() const { return childPos; }
    int GetNodeType() const { return nodeType; }
    int GetNodeOffset() const { return nodeOffset; }
    int GetNodeLength() const { return nodeLength; }
    // Number of element indices handed out since the last parse, record 0 included.
    int GetElementCount() const { return nextUnused; }
    // The record of an element index below GetElementCount().
    const ElemRecord& GetRecord(int pos) const { return Rec(pos); }
    // Whether the document has an element store (only a parse that found no
    // memory for its first records leaves it without one).
    bool HasElementStore() const { return elements.capacity > 0; }

private:
    static constexpr int kSegmentBits = 16;
    static constexpr int kSegmentSize = 1 << kSegmentBits;

    // Element records in segments of 65,536, so that growth never moves more
    // than one segment and indices stay valid. Records are left uninitialised
    // until handed out.
    struct ElemStore
    {
        std::unique_ptr<ElemRecord[]>* segments = nullptr;
        int capacity = 0;
        int segmentSlots = 0;
    };

    ElemRecord& Rec(int pos) { return elements.segments[pos >> kSegmentBits][pos & (kSegmentSize - 1)]; }
    const ElemRecord& Rec(int pos) const
    {
        return elements.segments[pos >> kSegmentBits][pos & (kSegmentSize - 1)];
    }

    // Positions passed in by callers are checked before any record is touched.
    bool IsElementPos(int pos) const
    {
        return pos > 0 && pos < nextUnused && (Rec(pos).flags & ELEM_REMOVED) == 0;
    }

    // parse (XmlParse.cpp)
    bool ParseDocument();
    bool ParseWholeText();
    bool RefuseText(const char* why);
    int ParseElements(int parent, xml_detail::TagCursor& cursor);
    struct ElementParse;  // one run of ParseElements
    bool ReserveElements(int count);
    int AllocElement();
    int FreeElement(int pos);
    void SetPositions(int parent, int main, int child)
    {
        parentPos = parent;
        mainPos = main;
        childPos = child;
        nodeOffset = 0;
        nodeLength = 0;
        nodeType = main ? XML_NODE_ELEMENT : 0;
    }
    void ReleaseStore();
    void CopyStoreFrom(const CXmlDocument& other);
    void SetLevelFromParent(int pos, int parent);

    // navigation and reading (XmlNavigate.cpp, XmlRead.cpp)
    int NextMatchingElement(int parent, int after, const char* name) const;
    bool FindNamedElement(const char* name);
    std::string SafeSubstr(long long offset, long long count) const;
    // The rarer cases of GetElementData, apart so that the common ones stay
    // short.
    std::string NodeData() const;
    std::string NodeName() const;
    // Where the name that ScanName reads from the element's start + 1 lies
    // (its start; `length` gets its length, 0 when there is none): where the
    // parser kept its length, without a scan.
    int ElementNameSpan(int pos, int& length) const
    {
        const ElemRecord& r = Rec(pos);
        const int kept = r.KeptNameLength();
        if (kept == 0 || r.start + 1 + kept >= static_cast<int>(docText.size()))
            return ScannedElementNameSpan(pos, length);
        length = kept;
        return r.start + 1;
    }
    int ScannedElementNameSpan(int pos, int& length) const;
    std::string ElementNameAt(int pos) const;
    static int CdataOnlyBody(const char* content, int contentLength);
    std::string MixedContentData(int contentStart, int contentLength) const;

    // editing (XmlEdit.cpp)
    void ReplaceText(int at, int count, const std::string& text);
    void ShiftPositions(int pos, int delta, bool skipChildren);
    void ShiftAfterNode(int parent, int before, int delta);
    // Returns how many characters the splice replaced, or -1 when the markup
    // would be read as part of the node before it (nothing changed then).
    int InsertNodeText(int parent, int& ref, xml_detail::NodeToken& desc);
    bool InsertionPlace(int flags, int& parent, int& ref, xml_detail::NodeToken& desc) const;
    void AttachElement(int parent, int after, int pos);
    bool SetNodeData(const char* data);
    bool HasAncestorNamed(int pos, const char* name) const;
    bool HasStrayEndTagNamed(const char* name) const;
    // The name of an element's start tag as the parser reads it (up to white
    // space, '/' or '>').
    std::string TagNameAt(int pos) const;
    void MoveNodeAfterSplice(int at, int count, int delta);
    // Whether text that starts with `follow` may be put right behind the node
    // that ends at `at` (scanned from `from`, the end of an element or the
    // start of a content) without that node reading on into it.
    bool JoinKeepsNodes(int from, int at, const char* follow, size_t followLength) const;
    int ScanEnd() const;

    // nodes, sub-documents and removal (XmlNodes.cpp, XmlRemove.cpp)
    int ParsePiece(int parent, const std::string& markup, int& temp, bool& clean);
    void DropPiece(int temp);
    int DetachElement(int pos);
    int FreeSubtree(int pos);
    int DeleteElementAt(int pos);
    bool DeleteNodeAt(int parent, int& main, int& type, int& offset, int& length);
    int BoundaryAfter(int parent, int prev) const;
    // The node that a scan from the node boundary `from` reads over offset
    // `at`, as its kind (a node type) and token; false when none does.
    bool ScanNodeOver(int from, int at, int& kind, xml_detail::NodeToken& token) const;
    // Drops the document's parse error once no element holds a fault any more.
    void ClearParseErrorWhenNoFaultLeft();

    // named positions (XmlPositions.cpp)
    void PurgeNamedPositions();
    void CopyNamedPositionsFrom(const CXmlDocument& other);

    std::string docText;
    std::string resultText;
    CBase64Coder base64Coder;
    int parentPos = 0;
    int mainPos = 0;
    int childPos = 0;
    int nextUnused = 1;
    int removedHead = 0;
    int nodeType = 0;
    int nodeOffset = 0;
    int nodeLength = 0;
    int docFlags = 0;
    std::unique_ptr<NamedPositionTable> namedPositions;  // null until the first save
    ElemStore elements;
    // Block marks of a text just copied in, used by the parse that follows.
    std::vector<unsigned char> blockMarks;
    bool blockMarksReady = false;

    // The attributes of the tag whose attributes were read last, so that
    // reading them one by one, by number and by name, scans the tag once.
    // It serves only while the text is the one it was read from: every
    // change of the text takes a new stamp (see TextChanged), so no change
    // can make it answer wrongly.
    struct TagAttributes
    {
        struct Attribute
        {
            int nameStart;
            int nameEnd;     // last character
            int valueStart;  // the value as LocateAttribute gives it (the name when it has none)
            int valueEnd;
            bool plain;      // the value holds no reference: it reads as it stands
        };
        int from = -1;           // where the scan started (just after "<" or "<?")
        uint64_t textStamp = 0;  // the stamp of the text it was read from
        // The element whose start tag it is (0 for another tag). An element
        // keeps its place in the text while the text keeps its stamp.
        int element = 0;
        std::vector<Attribute> attributes;
    };
    const TagAttributes& AttributesOfTagAt(int from) const;
    const TagAttributes* ElementAttributes(int pos) const;
    const TagAttributes& ReadAttributesOfTagAt(int from) const;
    TagAttributes& StartKeptTag() const;
    static bool ReadPlainAttributes(const char* text, int from, int nameEnd, TagAttributes& tag);
    static void ReadTagAttributes(const char* text, int length, int from, TagAttributes& tag);
    mutable TagAttributes lastTag;
    // The kept attributes where they are those of element `pos` at the
    // cursor; null otherwise.
    const TagAttributes* KeptElementAttributes(int pos) const
    {
        if (lastTag.element != pos || lastTag.textStamp != textStamp || nodeType != XML_NODE_ELEMENT || pos == 0)
            return nullptr;
        return &lastTag;
    }
    // Whether `name` starts with the n bytes at `token` (which hold no NUL,
    // so that the comparison stops at the end of a shorter name).
    static bool StartsAttributeName(const char* token, int n, const char* name)
    {
        for (int i = 0; i < n; ++i)
            if (name[i] != token[i])
                return false;
        return true;
    }
    std::string ReadNodeName() const;
    // The attributes of the processing instruction at the cursor; null
    // when the cursor stands on none.
    const TagAttributes* PiAttributes() const;
    // Stamp of the text as it is now: unique in the process, taken anew at
    // every change of the text (before it is made).
    uint64_t textStamp = 0;
    void TextChanged();
};
