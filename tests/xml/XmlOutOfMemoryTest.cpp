// Allocation failures during a parse: the parse fails with a message and the
// document stays usable; no exception leaves it. The allocation functions of
// this test executable can be told to fail from the n-th allocation on, and
// they keep count of the heap in use, so that a test can bound what a parse
// takes at its peak.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

#include "xml/XmlDocument.h"
#include "tests/support/ScratchHome.h"

namespace
{
// Heap bytes in use through the functions below, and the most at once since
// the last reset (the peak is reset by the tests that read it).
thread_local long long heapInUse = 0;
thread_local long long heapPeak = 0;
// Allocations left before every further one fails; negative: never fail.
thread_local long allocationsLeft = -1;
thread_local long allocationsMade = 0;
// Allocations larger than this fail, as under a limit of the address space.
thread_local std::size_t largestAllocation = static_cast<std::size_t>(-1);

void* Allocate(std::size_t size)
{
    ++allocationsMade;
    if (allocationsLeft == 0 || size > largestAllocation)
        throw std::bad_alloc();
    if (allocationsLeft > 0)
        --allocationsLeft;
    void* p = std::malloc(size ? size : 1);
    if (p == nullptr)
        throw std::bad_alloc();
    heapInUse += static_cast<long long>(malloc_usable_size(p));
    if (heapInUse > heapPeak)
        heapPeak = heapInUse;
    return p;
}

void Release(void* p)
{
    if (p != nullptr)
        heapInUse -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Release(p);
}

namespace
{
const char* const kNoMemory = "Out of memory";

std::string HostileAnswer()
{
    std::string text = "<r>";
    for (int i = 0; i < 300; ++i)
        text += "<a x='1'>";
    text += "<b" + std::string(3000, '=') + ">";
    for (int i = 0; i < 70000; ++i)
        text += "<e/>";
    // Stray end tags enough to have the open names indexed.
    for (int i = 0; i < 12; ++i)
        text += "</zz>";
    text += "<1>";
    for (int i = 0; i < 300; ++i)
        text += "</a>";
    return text;
}

// Parses with allocations failing from the n-th on, for every n up to what
// the parse needs; each parse either gives the full result or the message.
TEST(XmlOutOfMemory, EveryFailingAllocationEndsTheParseWithAMessage)
{
    const std::string texts[] = {HostileAnswer(), "<r><a>1</a><b/></r>", std::string(300000, 'x')};
    for (const std::string& text : texts)
    {
        allocationsMade = 0;
        const CXmlDocument reference(text.c_str(), static_cast<int>(text.size()));
        const long needed = allocationsMade;
        ASSERT_GT(needed, 0);
        for (long n = 0; n <= needed; ++n)
        {
            CXmlDocument doc("<old/>", -1);
            bool ok = true;
            allocationsLeft = n;
            EXPECT_NO_THROW(ok = doc.SetDocumentText(text.c_str(), static_cast<int>(text.size())));
            allocationsLeft = -1;
            if (doc.GetResultText() == kNoMemory)
            {
                EXPECT_FALSE(ok);
                EXPECT_FALSE(doc.CheckWellFormed());
                EXPECT_EQ(doc.GetElementCount(), 1);
                EXPECT_FALSE(doc.FindElement(nullptr));
                EXPECT_EQ(doc.GetRecord(0).length, static_cast<int>(doc.GetDocumentText().size()));
            }
            else
            {
                EXPECT_EQ(doc.GetResultText(), reference.GetResultText()) << n;
                EXPECT_EQ(doc.GetElementCount(), reference.GetElementCount()) << n;
            }
            // With memory back the same document parses in full.
            doc.SetDocumentText(text.c_str(), static_cast<int>(text.size()));
            EXPECT_EQ(doc.GetResultText(), reference.GetResultText());
            EXPECT_EQ(doc.GetElementCount(), reference.GetElementCount());
            EXPECT_FALSE(doc.ParseRanOutOfMemory());
            if (HasFailure())
                return;
        }
    }
}

// A late end tag that closes the element around a million open ones walks
// out to it: beyond its copy of the text and its element records, the parse
// takes next to no heap (an index of every open name took some 80 bytes a
// name here).
TEST(XmlOutOfMemory, LateEndTagUnderAMillionOpenNamesTakesNoIndex)
{
    const int count = 1000000;
    std::string text = "<r>";
    for (int i = 0; i < count; ++i)
        text += "<n" + std::to_string(i) + ">";
    text += "</r>";
    const long long before = heapInUse;
    heapPeak = before;
    int elements = 0;
    {
        CXmlDocument doc(text.c_str(), static_cast<int>(text.size()));
        elements = doc.GetElementCount();
        EXPECT_EQ(doc.GetResultText(), "End tag 'r' at offset " + std::to_string(text.size() - 3) +
                                           " does not match start tag 'n" + std::to_string(count - 1) +
                                           "' at offset " + std::to_string(text.size() - 4 - 9));
        EXPECT_EQ(doc.GetRecord(1).length, static_cast<int>(text.size()));
    }
    ASSERT_EQ(elements, count + 2);
    // The records come in segments of 65,536; some room for small things.
    const long long records = (static_cast<long long>(elements) + 65536) * static_cast<long long>(sizeof(ElemRecord));
    EXPECT_LE(heapPeak - before, static_cast<long long>(text.size()) + records + (4 << 20));
}

TEST(XmlOutOfMemory, ConstructionWithoutMemoryGivesAnEmptyDocument)
{
    const std::string text = HostileAnswer();
    for (long n : {0L, 1L, 2L, 3L})
    {
        allocationsLeft = n;
        bool built = false;
        EXPECT_NO_THROW({
            CXmlDocument doc(text.c_str(), static_cast<int>(text.size()));
            built = true;
            allocationsLeft = -1;
            EXPECT_EQ(doc.GetResultText(), kNoMemory);
            EXPECT_TRUE(doc.ParseRanOutOfMemory());
            EXPECT_FALSE(doc.CheckWellFormed());
        });
        allocationsLeft = -1;
        EXPECT_TRUE(built);
    }
}
// A file larger than the memory left: the load answers false with the
// system's text and the document keeps its text, index and cursor.
TEST(XmlOutOfMemory, LoadingAFileLargerThanTheMemoryLeftKeepsTheDocument)
{
    std::string path = kalvor_test::ScratchHomeFolder() + "/tmp/kalvor-oom-XXXXXX";
    const int fd = ::mkstemp(&path[0]);
    ASSERT_GE(fd, 0);
    // Sparse: large, without taking room on disk.
    ASSERT_EQ(::ftruncate(fd, 64L << 20), 0);
    ::close(fd);
    CXmlDocument doc("<old><x/></old>", -1);
    doc.FindElement(nullptr);
    doc.EnterElement();
    doc.FindElement("x");
    largestAllocation = 1 << 20;
    bool loaded = true;
    EXPECT_NO_THROW(loaded = doc.LoadFromFile(path.c_str()));
    largestAllocation = static_cast<std::size_t>(-1);
    ::unlink(path.c_str());
    EXPECT_FALSE(loaded);
    EXPECT_EQ(doc.GetResultText(), std::strerror(ENOMEM));
    EXPECT_EQ(doc.GetDocumentText(), "<old><x/></old>");
    EXPECT_TRUE(doc.CheckWellFormed());
    EXPECT_EQ(doc.GetMainPos(), 2);
    EXPECT_EQ(doc.GetElementName(doc.GetMainPos()), "x");
}
}  // namespace
