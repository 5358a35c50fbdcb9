// Checks shared by the XML fuzz targets: a failed check aborts, so that
// libFuzzer keeps the input that broke the document's records.
#pragma once

#include <cstdlib>

#include "XmlDocument.h"

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every live record stays inside the text and its first child points back at it.
inline void CheckRecords(const CXmlDocument& doc)
{
    const int size = static_cast<int>(doc.GetDocumentText().size());
    Check(doc.GetRecord(0).length == size);
    for (int e = 1; e < doc.GetElementCount(); ++e)
    {
        const ElemRecord& r = doc.GetRecord(e);
        if (r.flags & ELEM_REMOVED)
            continue;  // removed records keep what they held
        Check(r.start >= 0 && r.startTagLength > 0 && r.endTagLength >= 0);
        Check(r.ContentLength() >= 0 && r.End() <= size);
        if (r.firstChild)
            Check(doc.GetRecord(r.firstChild).parent == e);
    }
}
