// A parse that ran out of memory keeps the text, leaves the index empty and
// says so in its result text; the receiver and the Set builder log it.
#pragma once

#include "xml/XmlDocument.h"

inline bool ParseRanOutOfMemory(const CXmlDocument& document)
{
    return document.GetResultText() == "Out of memory";
}
