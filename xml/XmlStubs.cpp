// Temporary: bodies still being written.
#include "XmlDocument.h"
bool CXmlDocument::FindElement(const char*) { return false; }
bool CXmlDocument::FindChildElement(const char*) { return false; }
bool CXmlDocument::FindFirstElement(const char*) { return false; }
bool CXmlDocument::FindNthElement(const char*, int) { return false; }
bool CXmlDocument::EnterElement() { return false; }
bool CXmlDocument::LeaveElement() { return false; }
void CXmlDocument::ResetMainPosition() {}
int CXmlDocument::SeekNode(int) { return 0; }
std::string CXmlDocument::GetNodeName() const { return {}; }
std::string CXmlDocument::GetElementData(int) const { return {}; }
std::string CXmlDocument::GetAttribute(int, const char*) const { return {}; }
std::string CXmlDocument::GetAttributeName(int) const { return {}; }
std::string CXmlDocument::GetElementName(int) const { return {}; }
std::string CXmlDocument::GetInnerMarkup(int) const { return {}; }
std::string CXmlDocument::GetElementMarkup(int) const { return {}; }
std::string CXmlDocument::BuildElementPath(int) const { return {}; }
bool CXmlDocument::AddElement(const char*, const char*, int) { return false; }
bool CXmlDocument::AddElement(const std::string&, const std::string&, int) { return false; }
bool CXmlDocument::AddElement(const char*, int, int) { return false; }
bool CXmlDocument::AddElement(const char*, int64_t, int) { return false; }
bool CXmlDocument::SetElementData(const std::string&, int) { return false; }
bool CXmlDocument::SetDataAt(int, const char*, int) { return false; }
bool CXmlDocument::SetDataAt(int, int) { return false; }
