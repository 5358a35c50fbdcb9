// CXmlDocument: an XML text in memory with an index of element positions.
#pragma once

class CXmlDocument;
