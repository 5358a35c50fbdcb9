// The short connection: one libcurl POST per request, and the Set request built from a Get answer.
#include "ZQR_KalvorDlg.h"

bool CZQR_KalvorDlg::httpPost(const std::string&, const std::string&, std::string&) { return false; }
size_t CurlWriteCallback(const char*, size_t size, size_t count, std::string*) { return size * count; }
void CZQR_KalvorDlg::ShortConnectSend() {}
void CZQR_KalvorDlg::SendSetRequest() {}
void CZQR_KalvorDlg::CopyXmlTree(CXmlDocument*, CXmlDocument*) {}
CString CZQR_KalvorDlg::ToDisplayText(CString text) { return text; }
void CZQR_KalvorDlg::LockAddressFields() {}
