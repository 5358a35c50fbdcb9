// The Set body written in one pass must be the text the element-by-element
// editing copy gives, on every answer, and stay linear on deep answers.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/SetRequestBuilder.h"
#include "tests/ThreadCpuTime.h"
#include "xml/XmlDocument.h"
#include "tests/xml/XmlIndexCheck.h"

namespace {

// Keeps the copy's text together with the positions each document is left at, so the two copying
// paths are compared on where they leave the cursors as well as on what they write.
struct Copied {
    std::string text;
    std::string targetMainName;
    int targetParent = 0;
    int sourceMain = 0;
    int sourceParent = 0;
};

Copied Copy(const std::string& answer, bool byEditing)
{
    CXmlDocument source(answer.c_str(), static_cast<int>(answer.size()));
    CXmlDocument target(kSetBodyDeclaration, -1);
    if (byEditing)
        CopyElementTreeByEditing(source, target);
    else
        CopyElementTree(source, target);
    // The editing copy serves as the reference, so only the one-pass copy has its index checked
    // against a fresh parse of its own text.
    if (!byEditing) ExpectIndexMatchesFreshParse(target);
    return Copied{target.GetDocumentText(), target.GetElementName(target.GetMainPos()), target.GetParentPos(),
                  source.GetMainPos(), source.GetParentPos()};
}

// The editing copy gives the expected values and the one-pass copy must equal them, including the
// source positions, so both must also leave the source document in the same place.
void ExpectSameCopy(const std::string& answer)
{
    const Copied edited = Copy(answer, true);
    const Copied written = Copy(answer, false);
    // This is an ASSERT, so a differing text ends the comparison before the position checks; those
    // would only add noise.
    ASSERT_EQ(written.text, edited.text) << answer;
    EXPECT_EQ(written.targetMainName, edited.targetMainName) << answer;
    EXPECT_EQ(written.targetParent, edited.targetParent) << answer;
    EXPECT_EQ(written.sourceMain, edited.sourceMain) << answer;
    EXPECT_EQ(written.sourceParent, edited.sourceParent) << answer;
}

// The head announces the body's length, an empty body's too.
TEST(SetRequestBuilder, HeadAnnouncesTheBodyLength)
{
    // Both bodies go through the same head, so the announced length is 0 for the empty body and 4
    // for "<a/>".
    for (const std::string body : {"", "<a/>"})
        EXPECT_EQ(BuildSetRequestText("SetX/1", "Authorization: Basic eA==", "127.0.0.1", body),
                  "POST /SetX/1 HTTP/1.1\r\nAuthorization: Basic eA==\r\nUser-Agent: Kalvor\r\nHost: 127.0.0.1\r\n"
                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

TEST(SetRequestBuilder, OnePassCopyGivesTheEditingCopysText)
{
    // These answers cover comments, processing instructions, entities, a negative character
    // reference, names with brackets or "=", unended elements, text outside any element, text that
    // is not XML and an empty text.
    const char* answers[] = {
        "<config version=\"1.0\" xmlns=\"http://x\"><a type=\"string\">abc</a></config>",
        "<config><a type=\"string\"></a><b type=\"int32\">5</b><c type=\"String\">x</c></config>",
        "<config><!-- note --><?pi x?><a>1 &lt; 2</a></config>",
        "not xml at all",
        "",
        "<a/><b>t</b>text<c><d/></c>",
        "<r><x[1]>skipped<y>too</y></x[1]><z>kept</z></r>",
        "<r><q=1/><p/></r>",
        "<r><s type='string'>]]&gt;x]]&gt;</s><t>&amp;&#60;&#x3e;</t></r>",
        "<r><s type='string'>&#-256;abc</s><t>&#-256;x</t></r>",
        "<r><u><v>unended</r>",
        "<r><a>x<b/>y</a></r>",
        "<?xml version='1.0'?>\n<!DOCTYPE r>\n<r>\n  <a>\n    <b>1</b>\n  </a>\n</r>\n",
    };
    for (const char* answer : answers) ExpectSameCopy(answer);
}

TEST(SetRequestBuilder, OnePassCopyMatchesTheEditingCopyOnRandomAnswers)
{
    // A fixed seed makes every round repeatable, so a failing round number points to the same
    // answer on each run.
    std::mt19937 rng(20261214);
    const char* opens[] = {"<a>", "<b type=\"string\">", "<c type='int'>", "<a[2]>", "<d=e>", "<f x='>'>", "<g/>",
                           "<h type=\"string\"/>"};
    const char* closes[] = {"</a>", "</b>", "</c>", "</a[2]>", "</d=e>", "</f>", "</x>"};
    const char* texts[] = {"t", " ", "\r\n  ", "1 &lt; 2", "&amp;", "]]&gt;", "<![CDATA[c]]>", "<![CDATA[]]>]]>",
                           "<!--k-->", "<?p?>", "&#-256;", "&#x20AC;", "<1>", "&"};
    // Each answer is built from up to 29 random pieces, so openings and closings seldom balance
    // and the copies are tried on broken nesting as well.
    for (int round = 0; round < 2000; ++round) {
        std::string answer;
        const int n = static_cast<int>(rng() % 30);
        for (int i = 0; i < n; ++i) {
            switch (rng() % 3) {
            case 0: answer += opens[rng() % (sizeof opens / sizeof opens[0])]; break;
            case 1: answer += closes[rng() % (sizeof closes / sizeof closes[0])]; break;
            default: answer += texts[rng() % (sizeof texts / sizeof texts[0])]; break;
            }
        }
        ExpectSameCopy(answer);
        // An ASSERT only leaves ExpectSameCopy, so the loop stops here after the first failing
        // round rather than reporting up to 2000 of them.
        if (HasFatalFailure()) return;
    }
}

// An answer deep enough to take most of a minute with editing that moves
// every open ancestor per element.
TEST(SetRequestBuilder, DeepAnswerIsCopiedInLinearTime)
{
    const int depth = 100000;
    std::string answer;
    for (int i = 0; i < depth; ++i) answer += "<e>";
    answer += "x";
    for (int i = 0; i < depth; ++i) answer += "</e>";
    CXmlDocument target(kSetBodyDeclaration, -1);
    // Only the parse and the one-pass copy are timed; the target is built before the clock starts.
    const double seconds = kalvor_test::ThreadCpuSecondsOf([&] {
        CXmlDocument source(answer.c_str(), static_cast<int>(answer.size()));
        CopyElementTree(source, target);
    });
    EXPECT_LT(seconds, 10.0);  // CPU time of this thread

    std::string expected = kSetBodyDeclaration;
    // In the expected text every element except the innermost stands on its own line. The
    // innermost holds "x" inline, so there are depth-1 opening lines, one inline element and
    // depth-1 closing lines.
    for (int i = 0; i < depth - 1; ++i) expected += "<e>\r\n";
    expected += "<e>x</e>\r\n";
    for (int i = 0; i < depth - 1; ++i) expected += "</e>\r\n";
    EXPECT_TRUE(target.GetDocumentText() == expected);
    EXPECT_TRUE(target.CheckWellFormed());
    EXPECT_EQ(target.GetMainPos(), 1);
}

// Into a target that already holds elements the copy edits as before.
TEST(SetRequestBuilder, TargetWithElementsIsEditedInPlace)
{
    const std::string answer = "<r><a>1</a></r>";
    for (bool byEditing : {true, false}) {
        CXmlDocument source(answer.c_str(), static_cast<int>(answer.size()));
        CXmlDocument target("<x><y/></x>", -1);
        ASSERT_TRUE(target.FindElement(nullptr) && target.EnterElement() && target.FindElement(nullptr));
        if (byEditing)
            CopyElementTreeByEditing(source, target);
        else
            CopyElementTree(source, target);
        EXPECT_EQ(target.GetDocumentText(), "<x><y/><r>\r\n<a>1</a>\r\n</r>\r\n</x>");
        ExpectIndexMatchesFreshParse(target);
    }
}

}  // namespace
