// The Set request prepared from a Get answer: the answer's element tree copied
// under a fresh XML declaration, behind the head of a composed request.
#pragma once

#include <string>

class CXmlDocument;

// The declaration the Set body starts with (40 characters, CR LF included).
extern const char kSetBodyDeclaration[];

// "POST /<setUri> HTTP/1.1", the Authorization line, User-Agent, Host and the
// Content-Length of setBody in bytes, a blank line, then setBody.
std::string BuildSetRequestText(const std::string& setUri, const std::string& authorizationLine,
                                const std::string& host, const std::string& setBody);

// Copies the elements below source's current position into target at its
// current position: names and data only (CDATA for data of type "string"),
// no attributes, comments or processing instructions. Walks the tree with the
// documents' own positions instead of recursing, so a deeply nested answer
// cannot exhaust the stack. Into a target without elements (a fresh Set
// body) the copy is written as text in one pass and parsed once, so its cost
// stays linear however deep the answer; elsewhere it edits the target
// element by element.
void CopyElementTree(CXmlDocument& source, CXmlDocument& target);

// The element-by-element copy through the target's editing operations; its
// cost grows with depth times size. CopyElementTree gives the same text.
void CopyElementTreeByEditing(CXmlDocument& source, CXmlDocument& target);
