// Every built-in request body is well-formed XML that the document class reads
// exactly as an independent parser does.
#include "DialogFixture.h"
#include "tests/xml/XmlDifferential.h"

namespace {

class CatalogueBodiesParseTest : public DialogFixture {};

TEST_F(CatalogueBodiesParseTest, EveryBodyReadsAsTheReferenceParserReadsIt)
{
    int bodies = 0;
    for (const API_INTERFACE& entry : dlg->catalogue) {
        if (entry.xmlBody.IsEmpty()) continue;
        ++bodies;
        EXPECT_GT(xml_differential::Compare(entry.xmlBody.str(), entry.interfaceName.str()), 0u);
    }
    EXPECT_EQ(bodies, 27);
}

}  // namespace
