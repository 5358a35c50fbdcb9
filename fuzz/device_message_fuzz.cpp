// libFuzzer target: whatever a device sends, handled as the dialog handles it.
//  - On the long connection: the bytes are a stream that the splitter cuts
//    into messages, and each message goes to the receiver's handler (answers
//    shown and their server address remembered, events shown and their
//    pictures saved). Every picture must land in "pic" or in one folder right
//    below it, beside the executable (the scratch folder here), whatever the
//    event calls its type.
//  - On the short connection: the bytes are a Get answer, shown and copied
//    into the body of a Set request. The copy written as text in one pass must
//    give exactly what the element-by-element copy gives, and the Set
//    request's Content-Length must count its body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/DisplayText.h"
#include "FuzzDialog.h"
#include "platform/ModuleFileName.h"
#include "common/HttpMessageSplitter.h"
#include "app/SetRequestBuilder.h"
#include "xml/XmlDocument.h"

using kalvor_fuzz::Check;
namespace fs = std::filesystem;

namespace
{
CZQR_KalvorDlg* dlg;

// The element-by-element copy costs depth times size; beyond this the one-pass
// copy is still run, only not compared.
constexpr size_t kCompareCopiesUpTo = 16 * 1024;

std::string PictureFolder() { return kalvor_fuzz::ScratchFile("pic"); }

// Pictures (the only ".jpg" files made) are files in "pic" or in one folder
// right below it; nothing else is made there. Leaves no picture behind for
// the next input.
void CheckAndRemovePictures()
{
    const fs::path scratch = kalvor_fuzz::ScratchFolderPath();
    const fs::path pic = PictureFolder();
    std::error_code error;
    for (fs::recursive_directory_iterator it(scratch, error), end; !error && it != end; it.increment(error))
    {
        const fs::path& path = it->path();
        const fs::file_status status = it->symlink_status();
        const bool inPic = path.parent_path() == pic || path.parent_path().parent_path() == pic;
        if (path.extension() == ".jpg")
            Check(fs::is_regular_file(status) && inPic);
        if (inPic && fs::is_directory(status))
            Check(path.parent_path() == pic);
    }
    Check(!error);
    fs::remove_all(pic, error);
}

void HandleAsLongConnectionStream(const std::string& stream)
{
    HttpMessageSplitter splitter;
    splitter.Feed(stream.data(), static_cast<int>(stream.size()));
    while (MessageBuffer* message = splitter.PopMessage())
    {
        dlg->HandleReceivedMessage(*message);
        HttpMessageSplitter::ReleaseMessage(message);
    }
    CheckAndRemovePictures();
}

void HandleAsGetAnswer(const std::string& answer)
{
    const CString shown = Utf8ToDisplayText(answer.c_str(), answer.size());
    CXmlDocument source(shown.GetString(), shown.GetLength());
    CXmlDocument target(kSetBodyDeclaration, -1);
    CopyElementTree(source, target);
    const std::string body = target.GetDocumentText();
    if (shown.GetLength() <= static_cast<int>(kCompareCopiesUpTo))
    {
        CXmlDocument sourceAgain(shown.GetString(), shown.GetLength());
        CXmlDocument targetByEditing(kSetBodyDeclaration, -1);
        CopyElementTreeByEditing(sourceAgain, targetByEditing);
        Check(targetByEditing.GetDocumentText() == body);
    }

    const std::string request = BuildSetRequestText("SetDeviceConfig", "Authorization: Basic YTpi", "127.0.0.1", body);
    kalvor_fuzz::CheckContentLength(request);
    Check(request.compare(request.size() - body.size(), std::string::npos, body) == 0);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kalvor_fuzz::MakeScratchFolder();
    SetModulePathForTesting(CString(kalvor_fuzz::ScratchFolderPath()));
    dlg = &kalvor_fuzz::TheDialog().dlg;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    HandleAsLongConnectionStream(input);
    HandleAsGetAnswer(input);
    return 0;
}
