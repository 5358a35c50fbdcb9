// Construction, copying, the element store and the parser that builds the
// element tree from the text.
#include "XmlDocument.h"
#include "XmlOpenNames.h"
#include "XmlScanFast.h"
#include "XmlScanner.h"
#include "XmlText.h"

#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

using namespace xml_detail;

namespace
{
const char* const kTooLarge = "Document too large";
const char* const kNoMemory = "Out of memory";  // short enough to need no allocation
const int kMarkedCopyFrom = 256 * 1024;

// Whether the end tag that is the cursor's token names the open element whose
// name lies at text[nameStart, nameStart + nameLength): the rule of
// TagCursor::TokenNameMatches, on a name that stays in the text.
inline bool EndTagMatches(const TagCursor& cursor, int nameStart, int nameLength)
{
    const int n = cursor.tokenEnd - cursor.tokenStart + 1;
    if (n > nameLength)
        return false;
    const char* name = cursor.text + nameStart;
    const char* token = cursor.text + cursor.tokenStart;
    if (cursor.flags & DOC_CASE_INSENSITIVE)
    {
        for (int i = 0; i < n; ++i)
            if (AsciiLower(name[i]) != AsciiLower(token[i]))
                return false;
    }
    else if (n <= 16)
    {
        // Names are short: a loop beats a call.
        for (int i = 0; i < n; ++i)
            if (name[i] != token[i])
                return false;
    }
    else if (std::memcmp(name, token, static_cast<size_t>(n)) != 0)
        return false;
    // A name in the text never holds a NUL.
    return n == nameLength || IsNameTailSeparator(name[n]);
}

inline void XmlPrefetchForWrite(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

int SaturatedLevel(long long level)
{
    return level > ELEM_LEVEL_MASK ? ELEM_LEVEL_MASK : static_cast<int>(level);
}
}  // namespace

// ---- construction and copying ----

CXmlDocument::CXmlDocument(const char* text, int length)
{
    SetDocumentText(text, length);
}

CXmlDocument::CXmlDocument(std::string&& text)
{
    SetDocumentText(std::move(text));
}

CXmlDocument::CXmlDocument(const CXmlDocument& other)
{
    *this = other;
}

CXmlDocument::CXmlDocument(CXmlDocument&& other)
{
    *this = std::move(other);
}

CXmlDocument::~CXmlDocument()
{
    ReleaseStore();
}

CXmlDocument& CXmlDocument::operator=(const CXmlDocument& other)
{
    if (this == &other)
        return *this;
    parentPos = other.parentPos;
    mainPos = other.mainPos;
    childPos = other.childPos;
    nextUnused = other.nextUnused;
    removedHead = other.removedHead;
    nodeType = other.nodeType;
    nodeOffset = other.nodeOffset;
    nodeLength = other.nodeLength;
    TextChanged();
    docText = other.docText;
    resultText = other.resultText;
    docFlags = other.docFlags;
    CopyStoreFrom(other);
    CopyNamedPositionsFrom(other);
    return *this;
}

CXmlDocument& CXmlDocument::operator=(CXmlDocument&& other)
{
    if (this == &other)
        return *this;
    ReleaseStore();
    TextChanged();
    docText = std::move(other.docText);
    resultText = std::move(other.resultText);
    parentPos = other.parentPos;
    mainPos = other.mainPos;
    childPos = other.childPos;
    nextUnused = other.nextUnused;
    removedHead = other.removedHead;
    nodeType = other.nodeType;
    nodeOffset = other.nodeOffset;
    nodeLength = other.nodeLength;
    docFlags = other.docFlags;
    elements = other.elements;
    other.elements = ElemStore();
    namedPositions = std::move(other.namedPositions);
    // The moved-from document stays usable: an empty, parsed document.
    other.docText.clear();
    other.SetDocumentText(nullptr, 0);
    return *this;
}

// ---- element store ----

void CXmlDocument::ReleaseStore()
{
    delete[] elements.segments;
    elements = ElemStore();
}

void CXmlDocument::CopyStoreFrom(const CXmlDocument& other)
{
    ReleaseStore();
    const int capacity = nextUnused > 8 ? nextUnused : 8;
    const int count = ((capacity - 1) >> kSegmentBits) + 1;
    elements.segments = new std::unique_ptr<ElemRecord[]>[static_cast<size_t>(count)];
    elements.segmentSlots = count;
    for (int seg = 0; seg < count; ++seg)
    {
        const int first = seg << kSegmentBits;
        const int size = seg + 1 < count ? kSegmentSize : capacity - first;
        elements.segments[seg].reset(new ElemRecord[static_cast<size_t>(size)]);
        // Only records handed out are copied: the rest were never written.
        int used = nextUnused - first;
        if (used > size)
            used = size;
        if (used > 0 && other.elements.capacity > first)
            std::memcpy(elements.segments[seg].get(), other.elements.segments[seg].get(),
                        sizeof(ElemRecord) * static_cast<size_t>(used));
    }
    elements.capacity = capacity;
}

bool CXmlDocument::ReserveElements(int n)
{
    if (n == 0)
    {
        const long long grown = static_cast<long long>(nextUnused) + nextUnused / 2;
        n = grown > INT_MAX ? INT_MAX : static_cast<int>(grown);
    }
    if (elements.capacity >= n)
        return true;
    const int b = elements.capacity > 0 ? (elements.capacity - 1) >> kSegmentBits : 0;
    int d = (n - 1) >> kSegmentBits;
    if (d > b + 1)
    {
        d = b + 1;
        n = (d + 1) << kSegmentBits;
    }
    if (d >= elements.segmentSlots)
    {
        const int slots = 2 * d + 4;
        auto* table = new std::unique_ptr<ElemRecord[]>[static_cast<size_t>(slots)];
        for (int i = 0; i < elements.segmentSlots; ++i)
            table[i] = std::move(elements.segments[i]);
        delete[] elements.segments;
        elements.segments = table;
        elements.segmentSlots = slots;
    }
    // Records of segment `seg` already handed out (only those hold data).
    auto usedIn = [this](int seg, int size) {
        int used = nextUnused - (seg << kSegmentBits);
        return used < 0 ? 0 : (used > size ? size : used);
    };
    const int oldSizeB = elements.capacity > 0 ? elements.capacity - (b << kSegmentBits) : 0;
    if (d > b && oldSizeB < kSegmentSize)
    {
        std::unique_ptr<ElemRecord[]> full(new ElemRecord[kSegmentSize]);
        const int used = usedIn(b, oldSizeB);
        if (used > 0)
            std::memcpy(full.get(), elements.segments[b].get(), sizeof(ElemRecord) * static_cast<size_t>(used));
        elements.segments[b] = std::move(full);
    }
    const int sizeD = n - (d << kSegmentBits);
    std::unique_ptr<ElemRecord[]> segment(new ElemRecord[static_cast<size_t>(sizeD)]);
    if (d == b && oldSizeB > 0)
    {
        const int used = usedIn(b, oldSizeB);
        if (used > 0)
            std::memcpy(segment.get(), elements.segments[b].get(), sizeof(ElemRecord) * static_cast<size_t>(used));
    }
    elements.segments[d] = std::move(segment);
    elements.capacity = n;
    return true;
}

int CXmlDocument::AllocElement()
{
    if (nextUnused == elements.capacity)
        ReserveElements(0);
    return nextUnused++;
}

int CXmlDocument::FreeElement(int pos)
{
    ElemRecord& r = Rec(pos);
    const int next = r.nextSibling;
    r.nextSibling = removedHead;
    r.flags = ELEM_REMOVED;
    removedHead = pos;
    return next;
}

void CXmlDocument::SetLevelFromParent(int pos, int parent)
{
    ElemRecord& r = Rec(pos);
    const int level = parent ? SaturatedLevel(static_cast<long long>(Rec(parent).Level()) + 1) : 0;
    r.flags = (r.flags & ~ELEM_LEVEL_MASK) | level;
}

// ---- text and parse ----

bool CXmlDocument::SetDocumentText(const char* text)
{
    return SetDocumentText(text, -1);
}

bool CXmlDocument::SetDocumentText(const char* text, int length)
{
    try
    {
        if (text == nullptr || length == 0)
            docText.clear();
        else if (length < 0)
        {
            const size_t n = std::strlen(text);
            if (n >= static_cast<size_t>(INT_MAX))
                return RefuseText(kTooLarge);
            docText.assign(text, n);
        }
        else if (length >= kMarkedCopyFrom)
        {
            // Long texts (pictures in Base64) are copied block by block and
            // the blocks without markup marked, so that the parse need not
            // read them again.
            CopyWithBlockMarks(docText, blockMarks, text, static_cast<size_t>(length));
            blockMarksReady = true;
        }
        else
            docText.assign(text, static_cast<size_t>(length));
    }
    catch (const std::bad_alloc&)
    {
        return RefuseText(kNoMemory);
    }
    resultText.clear();
    return ParseDocument();
}

// Leaves the document empty, parsed, and saying why.
bool CXmlDocument::RefuseText(const char* why)
{
    std::string().swap(docText);
    blockMarksReady = false;
    ParseDocument();
    try
    {
        resultText = why;
    }
    catch (const std::bad_alloc&)
    {
    }
    return false;
}

bool CXmlDocument::SetDocumentText(const std::string& text)
{
    std::string copy;
    try
    {
        copy = text;
    }
    catch (const std::bad_alloc&)
    {
        return RefuseText(kNoMemory);
    }
    return SetDocumentText(std::move(copy));
}

bool CXmlDocument::SetDocumentText(std::string&& text)
{
    if (text.size() >= static_cast<size_t>(INT_MAX))
        return RefuseText(kTooLarge);
    docText = std::move(text);
    resultText.clear();
    return ParseDocument();
}

std::string CXmlDocument::ReleaseDocumentText()
{
    std::string text = std::move(docText);
    docText.clear();
    resultText.clear();
    ParseDocument();
    return text;
}

bool CXmlDocument::ParseRanOutOfMemory() const
{
    return resultText == kNoMemory;
}

bool CXmlDocument::CheckWellFormed() const
{
    if (elements.capacity == 0)
        return false;
    const ElemRecord& doc = Rec(0);
    if (doc.flags & ELEM_PARSE_ERROR)
        return false;
    if (doc.firstChild == 0)
        return false;
    return Rec(doc.firstChild).nextSibling == 0;
}

// No allocation failure ends a parse in an exception: the text stays, the
// index is left empty, and the result text says why.
bool CXmlDocument::ParseDocument()
{
    TextChanged();
    try
    {
        return ParseWholeText();
    }
    catch (const std::bad_alloc&)
    {
        blockMarksReady = false;
        SetPositions(0, 0, 0);
        nextUnused = 1;
        removedHead = 0;
        if (elements.capacity == 0)
        {
            try
            {
                ReserveElements(8);
            }
            catch (const std::bad_alloc&)
            {
            }
        }
        if (elements.capacity > 0)
        {
            std::memset(&Rec(0), 0, sizeof(ElemRecord));
            Rec(0).length = static_cast<int>(docText.size());
            Rec(0).flags = ELEM_PARSE_ERROR;
        }
        resultText.clear();
        resultText.shrink_to_fit();
        try
        {
            resultText = kNoMemory;
        }
        catch (const std::bad_alloc&)
        {
        }
        return false;
    }
}

bool CXmlDocument::ParseWholeText()
{
    const std::string kept = resultText;
    SetPositions(0, 0, 0);
    namedPositions.reset();
    nextUnused = 1;
    ReserveElements(static_cast<int>(docText.size() / 64 + 8));
    removedHead = 0;
    std::memset(&Rec(0), 0, sizeof(ElemRecord));
    if (docText.empty())
        resultText = "Empty document";
    else
    {
        TagCursor cursor(docText, docFlags);
        if (blockMarksReady)
            cursor.blockMarks = blockMarks.data();
        const int root = ParseElements(0, cursor);
        Rec(0).length = static_cast<int>(docText.size());
        if (root == 0)
            resultText = "No root element";
        else
        {
            Rec(0).firstChild = root;
            if (Rec(root).nextSibling != 0)
                resultText = "Root element has sibling";
        }
    }
    blockMarksReady = false;
    SetPositions(0, 0, 0);
    nodeType = 0;
    if (!kept.empty())
        resultText = resultText.empty() ? kept : kept + ", " + resultText;
    return CheckWellFormed();
}

// One run of ParseElements. The open elements need no stack of their own:
// they form the chain of parent links from the innermost one (`open`) down
// to `parent`, and while an element is open two fields of its record that
// get their values only when it closes hold what the parse needs of it:
// `length` its last child so far (0 = none) and `endTagLength` the length of
// its name (which starts right after its '<'). An element left unended hands
// its children up to its parent by relinking the two ends of their chain
// only; their parent links and levels are put right in one pass at the end,
// so that recovery stays linear however many unended elements nest.
//
// The loop handles start tags and the end tags that close the innermost
// element; mismatched and stray end tags, malformed markup, elements left
// unended and the lookups under deep nesting are rare and kept out of it.
struct CXmlDocument::ElementParse
{
    // What the loop changes at nearly every node. The loop keeps it in a
    // local copy (so in registers); the rare paths work on `state`, written
    // before and read back after each of them.
    struct OpenState
    {
        int depth = 0;     // open elements of this parse; the innermost is at depth - 1
        int open = 0;      // the innermost open element (`parent` when none is)
        int topLast = 0;   // the last child of `parent` so far
        int indexed = 0;   // the bottom open elements that are in openNames
        int skipTop = -1;  // see firstByteElem
    };

    ElementParse(CXmlDocument& document, int parentElem, TagCursor& tagCursor)
        : doc(document),
          cursor(tagCursor),
          parent(parentElem),
          baseLevel(document.Rec(parentElem).Level()),
          openNames(tagCursor.text, (tagCursor.flags & DOC_CASE_INSENSITIVE) != 0),
          firstByteDecides((tagCursor.flags & DOC_CASE_INSENSITIVE) == 0)
    {
        state.open = parent;
        // A first child's link back to the last one is set once, when its
        // parent closes (or the parse ends).
        const int firstChild = doc.Rec(parent).firstChild;
        state.topLast = firstChild ? doc.Rec(firstChild).prevSibling : 0;
    }

    int Run();

    ElemRecord& Rec(int pos) { return doc.Rec(pos); }
    int NameStartOf(int elem) { return Rec(elem).start + 1; }
    int NameLengthOf(int elem) { return Rec(elem).endTagLength; }
    // Points the first child of `elem` back at its last child.
    void CloseChain(int elem, int last)
    {
        if (last != 0)
            Rec(Rec(elem).firstChild).prevSibling = last;
    }
    void SetLastChild(int elem, int last)
    {
        if (elem == parent)
            state.topLast = last;
        else
            Rec(elem).length = last;
    }

    [[gnu::noinline, gnu::cold]] int OuterMatch(int tokenStart, int& matchDepth);
    [[gnu::noinline, gnu::cold]] void NoteMalformed();
    [[gnu::noinline, gnu::cold]] void EndOfText();
    [[gnu::noinline, gnu::cold]] void BeforeClosing(int matchDepth, int endTagOffset);
    // Called for the innermost open element, before it closes; only under
    // deep nesting is it in the index.
    void LeaveIndex(OpenState& s, int elem)
    {
        if (s.depth - 1 < s.indexed)
        {
            openNames.Remove(NameStartOf(elem), NameLengthOf(elem));
            s.indexed = s.depth - 1;
        }
    }
    void CloseUnended(int target, bool atEnd, int endTagOffset);
    int FindOuterMatch(int& at);
    [[gnu::noinline, gnu::cold]] void PutHandedUpRight(int first);

    CXmlDocument& doc;
    TagCursor& cursor;
    const int parent;
    const int baseLevel;
    OpenState state;
    bool handedUp = false;
    NodeToken full;

    // An end tag that does not close the innermost element is looked up by
    // walking the open elements outwards. Under deep nesting, once such
    // walks have cost more than indexing the names they passed would, the
    // open elements from the bottom up to the current depth enter an index
    // of their names (the bottom `indexed` of them are in it, each at most
    // once while it stays open), and walks stop where the index begins
    // unless it says that a name there may match. So a single late end tag
    // costs one walk, and a flood of stray end tags costs the index once.
    static constexpr int kIndexFrom = 128;
    static constexpr long long kWalksPerIndexedName = 8;
    OpenNameIndex openNames;
    long long walked = 0;  // names passed above the index since it last grew
    // A walk that passed every open element without a match leaves, for
    // each first byte of a name, the innermost element it passed with it
    // (depth -1 where none): an end tag matches only a name that starts with
    // its own first byte, so later walks go on from that element and pass no
    // open element twice. It holds while the elements at depths 0..skipTop
    // stay open and nothing is indexed.
    int firstByteElem[256];
    int firstByteDepth[256];
    const bool firstByteDecides;
};

// Builds the elements of the cursor's text under `parent`; returns the first
// one (0 = none).
int CXmlDocument::ParseElements(int parent, TagCursor& cursor)
{
    resultText.clear();
    cursor.next = 0;
    const int savedFlags = cursor.flags;
    cursor.flags |= CURSOR_NAMES_BY_OFFSET | CURSOR_DEFER_MESSAGES;
    ElementParse parse(*this, parent, cursor);
    const int first = parse.Run();
    cursor.flags = savedFlags;
    return first;
}

int CXmlDocument::ElementParse::Run()
{
    // The loop reaches the document, the cursor and the fixed values
    // through locals, which stay in registers across the scanner's calls.
    CXmlDocument& d = doc;
    TagCursor& c = cursor;
    NodeToken& fullToken = full;
    const int top = parent;
    const int base = baseLevel;
    auto rec = [&d](int pos) -> ElemRecord& { return d.Rec(pos); };
    OpenState s = state;
    int next = 0;  // the scan position, kept out of the cursor (see ScanMarkupNodeFast)
    // The record count and capacity, likewise kept in locals while the loop
    // runs (written back around AllocElement and at the end). Records are
    // handed out in document order, so the first element parsed is the
    // first record handed out (if any is).
    int unused = d.nextUnused;
    const int firstUnused = unused;
    int capacity = d.elements.capacity;
    auto newElement = [&]() {
        if (unused < capacity)
            return unused++;
        d.nextUnused = unused;
        const int e = d.AllocElement();
        unused = d.nextUnused;
        capacity = d.elements.capacity;
        return e;
    };
    xmlscan::ShortToken token;
    // Closes `m`, the open element at `matchDepth` that the end tag names
    // (and those inside it, as unended).
    auto closeMatch = [&](int m, int matchDepth) {
        if (s.indexed - matchDepth > matchDepth || s.depth > matchDepth + 1)
        {
            state = s;
            BeforeClosing(matchDepth, token.start + 1);
            s = state;
        }
        LeaveIndex(s, m);
        ElemRecord& mr = rec(m);
        if (mr.length != 0)
            rec(mr.firstChild).prevSibling = mr.length;
        mr.length = token.start + token.length - mr.start;
        mr.endTagLength = token.length;
        s.open = mr.parent;
        s.depth = matchDepth;
        if (s.depth <= s.skipTop)
            s.skipTop = -1;
    };
    for (;;)
    {
        const int expectStart = s.depth > 0 ? rec(s.open).start + 1 : 0;
        const int expectLength = s.depth > 0 ? rec(s.open).endTagLength : 0;
        const int kind = xmlscan::ScanMarkupNodeFast(c, next, token, fullToken, expectStart, expectLength);
        if (kind == SCAN_START_TAG)
        {
            const int e = newElement();
            // Records are written in index order: fetch the lines of those
            // a little ahead for writing.
            if (e + 16 < capacity)
                XmlPrefetchForWrite(&rec(e + 16));
            ElemRecord& er = rec(e);
            const int last = s.depth > 0 ? rec(s.open).length : s.topLast;
            if (last != 0)
            {
                rec(last).nextSibling = e;
                er.prevSibling = last;
                er.flags = 0;
            }
            else
            {
                rec(s.open).firstChild = e;
                er.prevSibling = e;
                er.flags = ELEM_FIRST_CHILD;
            }
            if (s.open == top)
                s.topLast = e;
            else
                rec(s.open).length = e;
            // No overflow: every open element takes at least three bytes of text.
            const int level = base + s.depth;
            er.flags |= level > ELEM_LEVEL_MASK ? ELEM_LEVEL_MASK : level;
            er.flags |= token.flags & ELEM_NAME_LENGTH_MASK;
            er.parent = s.open;
            er.nextSibling = 0;
            er.firstChild = 0;
            er.start = token.start;
            er.startTagLength = token.length;
            if (token.flags & TOKEN_EMPTY_ELEMENT)
            {
                er.endTagLength = 0;
                er.length = token.length;
            }
            else
            {
                // Open: no child yet, and the name's length (it starts
                // right after the '<').
                er.length = 0;
                er.endTagLength = token.nameLength;
                ++s.depth;
                s.open = e;
            }
        }
        else if (kind == SCAN_END_TAG)
        {
            // The innermost open element is the usual match.
            if (s.depth > 0 && ((token.flags & TOKEN_EXPECTED_END_TAG) ||
                                EndTagMatches(c, rec(s.open).start + 1, rec(s.open).endTagLength)))
                closeMatch(s.open, s.depth - 1);
            else
            {
                state = s;
                int matchDepth = -1;
                const int m = OuterMatch(token.start, matchDepth);
                s = state;
                if (m != 0)
                    closeMatch(m, matchDepth);
            }
        }
        else if (kind == SCAN_MALFORMED)
        {
            // Floods of malformed markup pass here at every '<'.
            rec(top).flags |= ELEM_PARSE_ERROR;
            rec(s.open).flags |= ELEM_CONTENT_ERROR;
            if (d.resultText.empty())
                NoteMalformed();
        }
        else if (kind == SCAN_END_OF_TEXT)
        {
            state = s;
            EndOfText();
            break;
        }
    }
    const int first = unused > firstUnused ? firstUnused : 0;
    d.nextUnused = unused;
    CloseChain(top, state.topLast);
    if (handedUp && first != 0)
        PutHandedUpRight(first);
    return first;
}

// What closing the element at `matchDepth` rarely takes: the index of open
// names shrinks, and the elements inside it close unended.
void CXmlDocument::ElementParse::BeforeClosing(int matchDepth, int endTagOffset)
{
    if (state.indexed - matchDepth > matchDepth)
    {
        // Most of the index is closing: dropping it costs less than taking
        // the names out one by one.
        openNames.Clear();
        state.indexed = 0;
        walked = 0;
    }
    if (state.depth > matchDepth + 1)
        CloseUnended(matchDepth + 1, false, endTagOffset);
}

// An end tag that does not close the innermost element: the outer open
// element it closes (its depth in `matchDepth`), or 0 when it is stray.
int CXmlDocument::ElementParse::OuterMatch(int tokenStart, int& matchDepth)
{
    const int m = state.depth > 1 ? FindOuterMatch(matchDepth) : 0;
    Rec(parent).flags |= ELEM_PARSE_ERROR;
    if (m == 0)
    {
        Rec(state.open).flags |= ELEM_CONTENT_ERROR;
        if (doc.resultText.empty())
            doc.resultText =
                FormatText("No start tag for end tag '%s' at offset %d", TokenText(cursor).c_str(), tokenStart);
    }
    return m;
}

void CXmlDocument::ElementParse::NoteMalformed()
{
    doc.resultText = MalformedMessage(full);
}

void CXmlDocument::ElementParse::EndOfText()
{
    if (state.depth > 0)
        Rec(parent).flags |= ELEM_PARSE_ERROR;
    state.indexed = 0;  // nothing is looked up any more
    CloseUnended(0, true, 0);
}

// Closes the open elements above depth `target` as unended, innermost first;
// the message names the innermost.
void CXmlDocument::ElementParse::CloseUnended(int target, bool atEnd, int endTagOffset)
{
    if (state.depth <= target)
        return;
    if (doc.resultText.empty())
    {
        const ElemRecord& r = Rec(state.open);
        const std::string name(cursor.text + r.start + 1, static_cast<size_t>(NameLengthOf(state.open)));
        if (atEnd)
            doc.resultText = FormatText("Element '%s' at offset %d not ended", name.c_str(), r.start);
        else
            doc.resultText = FormatText("End tag '%s' at offset %d does not match start tag '%s' at offset %d",
                                        TokenText(cursor).c_str(), endTagOffset, name.c_str(), r.start);
    }
    while (state.depth > target)
    {
        const int u = state.open;
        LeaveIndex(state, u);
        ElemRecord& ur = Rec(u);
        const int up = ur.parent;
        const int lastChild = ur.length;
        ur.endTagLength = 0;
        ur.flags |= ELEM_NO_END_TAG;
        ur.length = ur.startTagLength;
        if (ur.flags & ELEM_CONTENT_ERROR)
        {
            ur.flags &= ~ELEM_CONTENT_ERROR;
            Rec(up).flags |= ELEM_CONTENT_ERROR;
        }
        // Its children follow it under its parent, of which the last of them
        // is now the last child.
        if (const int c = ur.firstChild)
        {
            ElemRecord& cr = Rec(c);
            ur.nextSibling = c;
            ur.firstChild = 0;
            cr.prevSibling = u;
            cr.flags &= ~ELEM_FIRST_CHILD;
            SetLastChild(up, lastChild);
            handedUp = true;
        }
        state.open = up;
        --state.depth;
    }
}

// The open element that the end tag (the cursor's token) closes, searched
// from the second innermost outwards; 0 when none. `at` gets its depth.
int CXmlDocument::ElementParse::FindOuterMatch(int& at)
{
    const int tokenLength = cursor.tokenEnd - cursor.tokenStart + 1;
    // The walks count in a local (a register), written back before each
    // return: a count in the object would make every step wait for the last.
    long long steps = walked;
    auto matches = [&](int elem) { return EndTagMatches(cursor, NameStartOf(elem), NameLengthOf(elem)); };
    int e = Rec(state.open).parent;
    int k = state.depth - 2;
    if (state.depth < kIndexFrom)
    {
        for (; k >= 0; --k, e = Rec(e).parent)
            if (matches(e))
                break;
        at = k;
        return k >= 0 ? e : 0;
    }
    if (state.indexed == 0 && firstByteDecides && tokenLength > 0)
    {
        if (state.skipTop >= 0)
        {
            // Above the noted elements the walk goes as usual; below, it
            // starts at the innermost with the end tag's first byte.
            for (; k > state.skipTop; --k, e = Rec(e).parent)
            {
                ++steps;
                if (matches(e))
                {
                    at = k;
                    walked = steps;
                    return e;
                }
            }
            const unsigned char first = static_cast<unsigned char>(cursor.text[cursor.tokenStart]);
            const int from = firstByteDepth[first];
            // The names passed over count as walked, so that the index grows
            // when it would have.
            steps += k - from;
            k = from;
            if (k >= 0)
                e = firstByteElem[first];
        }
        else
        {
            // Noted on the way; kept only where the walk finds nothing.
            std::memset(firstByteDepth, -1, sizeof firstByteDepth);
            const int top = k;
            const unsigned char wanted = static_cast<unsigned char>(cursor.text[cursor.tokenStart]);
            for (; k >= 0; --k, e = Rec(e).parent)
            {
                ++steps;
                const unsigned char first = static_cast<unsigned char>(cursor.text[NameStartOf(e)]);
                if (firstByteDepth[first] < 0)
                {
                    firstByteDepth[first] = k;
                    firstByteElem[first] = e;
                }
                if (first == wanted && matches(e))
                {
                    at = k;
                    walked = steps;
                    return e;
                }
            }
            state.skipTop = top;
        }
    }
    for (; k >= state.indexed; --k, e = Rec(e).parent)
    {
        ++steps;
        if (matches(e))
        {
            at = k;
            walked = steps;
            return e;
        }
    }
    if (k >= 0 && openNames.MayMatch(cursor.tokenStart, tokenLength))
        for (; k >= 0; --k, e = Rec(e).parent)
            if (matches(e))
            {
                at = k;
                walked = steps;
                return e;
            }
    // Nothing closes: index the names above the index once walks past them
    // have cost more than that.
    if (state.depth > state.indexed && steps >= kWalksPerIndexedName * (state.depth - state.indexed))
    {
        openNames.Reserve(static_cast<size_t>(state.depth - state.indexed));
        for (int x = state.open, d = state.depth - 1; d >= state.indexed; --d, x = Rec(x).parent)
            openNames.AddSoon(NameStartOf(x), NameLengthOf(x));
        openNames.Flush();
        state.indexed = state.depth;
        state.skipTop = -1;
        steps = 0;
    }
    at = -1;
    walked = steps;
    return 0;
}

// Puts parent links and levels right after elements left unended handed
// their children up, in one pass in index order (every parent precedes its
// children). An element left unended has no children: whatever still names
// it as parent was handed up to its parent, whose link is right by then.
void CXmlDocument::ElementParse::PutHandedUpRight(int first)
{
    const int last = doc.nextUnused;
    for (int e = first; e < last; ++e)
    {
        ElemRecord& er = Rec(e);
        int p = er.parent;
        if (p >= first && (Rec(p).flags & ELEM_NO_END_TAG))
            p = Rec(p).parent;
        er.parent = p;
        const int level = p == parent ? baseLevel : SaturatedLevel(static_cast<long long>(Rec(p).Level()) + 1);
        er.flags = (er.flags & ~ELEM_LEVEL_MASK) | level;
    }
}
