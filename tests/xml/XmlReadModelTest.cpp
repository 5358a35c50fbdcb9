// Every reading call against the plain reference reader, on random
// documents: names of every length around the lengths that fast reads work
// in (8, 16, 32, 64 bytes, and the 127/128 edge of a kept name length),
// attributes in both quote kinds, unquoted and without value, values around
// the length below which they are copied without a look for references,
// processing instructions (targets starting with a quote too), comments,
// CDATA and references; then the same documents broken by a few bytes, and
// edited through the document.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "xml/XmlDocument.h"
#include "XmlReadReference.h"

namespace
{
class RandomDocument
{
public:
    explicit RandomDocument(unsigned seed) : rng(seed) {}

    std::string Make()
    {
        std::string text;
        if (Chance(2))
            text += Pi();
        if (Chance(4))
            text += "<!--c-->\n";
        text += "<r" + Attributes() + ">";
        Content(text, 0);
        text += Chance(8) ? "" : "</r>";
        if (Chance(4))
            text += Chance(2) ? Pi() : " t";
        return text;
    }

    // A few bytes deleted, replaced or put in at random places.
    void Break(std::string& text)
    {
        static const char bytes[] = "<>\"'=/?!&;[] x#";
        for (int n = 1 + Below(3); n > 0 && !text.empty(); --n)
        {
            const size_t at = Below(static_cast<int>(text.size()));
            switch (Below(3))
            {
            case 0:
                text.erase(at, 1 + Below(3));
                break;
            case 1:
                text[at] = bytes[Below(sizeof bytes - 1)];
                break;
            default:
                text.insert(at, 1, bytes[Below(sizeof bytes - 1)]);
            }
        }
    }

    int Below(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    bool Chance(int n) { return Below(n) == 0; }

    // Lengths at and around those the fast reads step by.
    int Length()
    {
        static const int lengths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 126, 127, 128, 129};
        return lengths[Below(Chance(3) ? 19 : 9)];
    }

    std::string Name()
    {
        static const char first[] = "abrXYZ_:";
        static const char rest[] = "abcdrxyzABXY019-._:";
        // Now and then a byte that one reader takes into a name and another
        // ends it at.
        static const char odd[] = "=[]!?\\'\"<";
        const int length = Length();
        std::string name(1, first[Below(sizeof first - 1)]);
        while (static_cast<int>(name.size()) < length)
            name += Chance(24) ? odd[Below(sizeof odd - 1)] : rest[Below(sizeof rest - 1)];
        if (Chance(3))
            name = name.substr(0, 1 + Below(3));  // short names repeat, so searches find several
        return name;
    }

    std::string Value(char quote)
    {
        static const char* const pieces[] = {"&amp;", "&#65;", "&#x20AC;", "&lt", "&", "&quot;", ">", "/", "'", "\"",
                                             "&#00000065;", "&#x10FFFF;", "=", " "};
        const int length = Length();
        std::string value;
        while (static_cast<int>(value.size()) < length)
        {
            const std::string piece = Chance(6) ? pieces[Below(14)] : std::string(1, static_cast<char>('a' + Below(26)));
            if (quote == 0 && piece.find_first_of(" >\"'") != std::string::npos)
                continue;
            if (piece.find(quote) != std::string::npos && quote != 0)
                continue;
            value += piece;
        }
        if (Chance(2))
            value.resize(static_cast<size_t>(Below(length + 1)));  // a reference cut anywhere
        return value;
    }

    std::string Gap()
    {
        static const char* const gaps[] = {" ", "  ", "\t", "\n", "\r\n ", ""};
        return gaps[Below(Chance(8) ? 6 : 5)];
    }

    std::string Attributes()
    {
        std::string out;
        for (int n = Below(5); n > 0; --n)
        {
            out += Gap().empty() ? " " : Gap();
            const char quote = Chance(2) ? '"' : '\'';
            switch (Below(8))
            {
            case 0:
                out += Name();  // no value
                break;
            case 1:
                out += Name() + "=" + Value(0);
                break;
            case 2:
                out += Name() + Gap() + "=" + Gap() + quote + Value(quote) + quote;
                break;
            case 3:
                out += std::string(1, quote) + Value(quote) + quote + (Chance(2) ? "=" + Value(0) : "");
                break;
            default:
                out += Name() + "=" + quote + Value(quote) + quote;
            }
            if (Chance(6))
                out += Gap();
        }
        return out;
    }

    std::string Pi()
    {
        static const char* const targets[] = {"xml", "t", "\"", "'", "\"?>\"t", "'?>'t"};
        return "<?" + std::string(Chance(2) ? targets[Below(6)] : Name()) + Attributes() + Gap() + "?>";
    }

    std::string Data()
    {
        switch (Below(9))
        {
        case 0:
            return "<![CDATA[" + Value('"') + "]]>";
        case 1:
            return "<!--" + Value('"') + "-->";
        case 2:
            return Pi();
        case 3:
            return Gap();
        default:
        {
            std::string data = Value('<');
            for (char& c : data)
                if (c == '<')
                    c = 'x';
            return data;
        }
        }
    }

    void Content(std::string& text, int depth)
    {
        for (int n = Below(depth < 3 ? 8 : 3); n > 0; --n)
        {
            if (Chance(3))
            {
                text += Data();
                continue;
            }
            const std::string name = Name();
            text += "<" + name + Attributes() + Gap();
            if (Chance(4))
            {
                text += "/>";
                continue;
            }
            text += ">";
            if (Chance(2))
                text += Data();
            else
                Content(text, depth + 1);
            if (!Chance(10))
                text += "</" + name + ">";
        }
    }

private:
    std::mt19937 rng;
};

// Edits through the document, so that the readings after them see texts
// that no parse made: values and data set, elements added.
void Edit(CXmlDocument& doc, RandomDocument& random)
{
    const int count = doc.GetElementCount();
    for (int n = 0; n < 3; ++n)
    {
        const int pos = 1 + random.Below(count > 1 ? count - 1 : 1);
        if (pos >= count || (doc.GetRecord(pos).flags & ELEM_REMOVED))
            continue;
        const std::string name = random.Name(), value = random.Value('"');
        switch (random.Below(3))
        {
        case 0:
            doc.SetAttributeAt(pos, random.Chance(2) ? name.c_str() : "a", value.c_str());
            break;
        case 1:
            doc.SetDataAt(pos, value.c_str(), random.Chance(2) ? EDIT_CDATA : 0);
            break;
        default:
            doc.ResetMainPosition();
            doc.AddElement(name.c_str(), value.c_str(), 0);
        }
    }
}

TEST(XmlReadModel, EveryReadingAnswersAsThePlainReaderOnRandomDocuments)
{
    RandomDocument random(2024);
    int compared = 0;
    for (int round = 0; round < 300; ++round)
    {
        std::string text = random.Make();
        if (round % 3 == 1)
            random.Break(text);
        for (int flags : {0, static_cast<int>(DOC_CASE_INSENSITIVE)})
        {
            CXmlDocument doc;
            doc.SetDocFlags(flags);
            doc.SetDocumentText(text);
            std::string difference;
            auto report = [&](const std::string& what) { difference = what; };
            ASSERT_TRUE(xml_reference::CompareReadings(doc, report)) << difference << "\nin " << text;
            if (round % 3 == 2)
            {
                Edit(doc, random);
                ASSERT_TRUE(xml_reference::CompareReadings(doc, report))
                    << difference << "\nafter edits in " << doc.GetDocumentText();
            }
            compared += doc.GetElementCount();
        }
    }
    EXPECT_GT(compared, 3500);
}

// Cases the random documents find only now and then, each read by the rules.
TEST(XmlReadModel, EdgeShapesAnswerAsThePlainReader)
{
    const char* texts[] = {
        "<?\"?>\"t a",
        "<?'?>'t a='1' b?>",
        "<?\"x\" a?><r/>",
        "<r \"q\"=\"1\" a='2'/>",
        "<r a='1'b=\"2\"c/>",
        "<r a=\"1/>",
        "<r a=1/ b=2>",
        "<r a = '1' b>t</r>",
        "<r><a>&#00000065;&#x10FFFF;&#0;&#X41;&#65</a></r>",
        "<r x='&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&a'/>",
        // The first name that matches answers, even where a later one
        // matches more closely or reads more simply.
        "<r a='&amp;' a='2'/>",
        "<r a='1' a[1]='2'/>",
    };
    for (const char* text : texts)
        for (int flags : {0, static_cast<int>(DOC_CASE_INSENSITIVE)})
        {
            CXmlDocument doc;
            doc.SetDocFlags(flags);
            doc.SetDocumentText(text);
            std::string difference;
            EXPECT_TRUE(xml_reference::CompareReadings(doc, [&](const std::string& what) { difference = what; }))
                << difference << "\nin " << text;
        }
}
}  // namespace

namespace
{
// Reading the attributes of a tag again after its text changed in place,
// even to the same length, or after a new text was set, gives the new answers.
TEST(XmlReadModel, AttributesReadAfterTheTextChangedAreTheNewOnes)
{
    CXmlDocument doc("<r x=ab y='1'/>", -1);
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetAttribute("x"), "ab");
    EXPECT_EQ(doc.GetAttributeName(1), "y");
    // "ab" becomes "\"\"": same length, other tokens.
    ASSERT_TRUE(doc.SetAttributeAt(doc.GetMainPos(), "x", ""));
    ASSERT_EQ(doc.GetDocumentText(), "<r x=\"\" y='1'/>");
    EXPECT_EQ(doc.GetAttribute("x"), "");
    EXPECT_EQ(doc.GetAttribute("y"), "1");
    ASSERT_TRUE(doc.SetAttributeAt(doc.GetMainPos(), "y", "2"));
    EXPECT_EQ(doc.GetAttribute("y"), "2");

    const char* texts[] = {"<r a='1' b='2'/>", "<r b='2' a='1'/>", "<r a='1'/>", "<r a=='1'/>"};
    const char* expected[][3] = {{"a", "b", "1"}, {"b", "a", "1"}, {"a", "", "1"}, {"a", "", "='1'/"}};
    for (int i = 0; i < 4; ++i)
    {
        doc.SetDocumentText(texts[i]);
        ASSERT_TRUE(doc.FindElement(nullptr));
        EXPECT_EQ(doc.GetAttributeName(0), expected[i][0]) << texts[i];
        EXPECT_EQ(doc.GetAttributeName(1), expected[i][1]) << texts[i];
        EXPECT_EQ(doc.GetAttribute("a"), expected[i][2]) << texts[i];
    }
}
}  // namespace

namespace
{
// A document that takes another's text, by copy or by move, reads the
// attributes of that text, never those it read before at the same offset.
TEST(XmlReadModel, AttributesReadAfterTheDocumentTookAnotherText)
{
    CXmlDocument doc("<r x='1' y='2'/>", -1);
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_EQ(doc.GetAttributeName(1), "y");

    const CXmlDocument copied("<r y='3'/>", -1);
    doc = copied;
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetAttributeName(0), "y");
    EXPECT_EQ(doc.GetAttributeName(1), "");
    EXPECT_EQ(doc.GetAttribute("y"), "3");

    CXmlDocument moved("<r z='4' w=5 />", -1);
    doc = std::move(moved);
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetAttributeName(0), "z");
    EXPECT_EQ(doc.GetAttribute("w"), "5");
    EXPECT_EQ(moved.GetAttributeName(0), "");

    const std::string released = doc.ReleaseDocumentText();
    EXPECT_EQ(doc.GetAttributeName(0), "");
    doc.SetDocumentText("<r q='6'/>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetAttribute("q"), "6");
}
}  // namespace
