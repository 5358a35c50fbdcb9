// libFuzzer target: request files of any content composed into requests as
// the dialog does for the long connection (file read, head with Basic or
// Digest authorization, the remembered server address patched into the body),
// and request-file names read into catalogue entries. The input is cut at
// "\n%%\n" marks into: file content, remembered address, file name, user,
// password; its first byte picks Basic or Digest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/CatalogueRequestFiles.h"
#include "FuzzDialog.h"
#include "app/RequestText.h"
#include "app/ZQR_KalvorDlg.h"
#include "app/resource.h"

using kalvor_fuzz::Check;

namespace
{
kalvor::HeadlessDialogView* view;
CZQR_KalvorDlg* dlg;

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kalvor_fuzz::MakeScratchFolder();
    view = &kalvor_fuzz::TheDialog().view;
    dlg = &kalvor_fuzz::TheDialog().dlg;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 256 * 1024)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::string> parts = kalvor_fuzz::SplitAtMarks(input, 5);
    const std::string& content = parts[0];
    const std::string& address = parts[1];
    const std::string name = parts[2].substr(0, parts[2].find('\0'));
    const std::string& user = parts[3];
    const std::string& password = parts[4];

    // The file as the dialog reads it, and as the catalogue reads it.
    const std::string path = kalvor_fuzz::ScratchFile("SUBSCRIBE_request_test.xml");
    kalvor_fuzz::WriteScratchFile(path, content.data(), content.size());
    const CString body = ReadRequestFileBody(CString(path));
    Check(body.str() == content.substr(0, content.find('\0')));

    view->SetText(IDC_EDIT_USER, CString(user));
    view->SetText(IDC_EDIT_PASSWORD, CString(password));
    dlg->basicAuth = data[0] & 1;
    {
        std::lock_guard<std::mutex> lock(dlg->addressLock);
        dlg->rememberedAddress = CString(address);
    }
    dlg->requestFilePath = path;
    const CString interfaceName = InterfaceFromRequestPath("/x/" + name + ".xml");
    const bool composed = dlg->MakeRequestFromFile("127.0.0.1", interfaceName.IsEmpty() ? "GetAlarmStatus" : interfaceName) == 0;
    if (content.empty())
        Check(!composed);
    const std::string text = view->GetText(IDC_EDIT_REQUEST).str();
    // A line break in the user or the interface name would end the head early.
    if (composed && !HasLineBreak(user) && !HasLineBreak(interfaceName.str()))
        kalvor_fuzz::CheckContentLength(text);

    // The address patch on its own, on the raw content as a whole request.
    std::string patched = "POST /x HTTP/1.1\r\nContent-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
    if (PatchServerAddress(patched, address))
        kalvor_fuzz::CheckContentLength(patched);

    ParseRequestFileName(CString(name));
    return 0;
}
