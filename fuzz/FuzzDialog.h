// The dialog the fuzz targets drive (one for a whole run, as the program has
// one, over a view without a window), and a check of the requests it composes.
#pragma once

#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "tests/support/HeadlessDialogView.h"
#include "app/ZQR_KalvorDlg.h"

namespace kalvor_fuzz {

struct FuzzDialog {
    kalvor::HeadlessDialogView view;
    CZQR_KalvorDlg dlg{view};
};

// Made on first use; call it first from LLVMFuzzerInitialize, after
// MakeScratchFolder.
inline FuzzDialog& TheDialog()
{
    static FuzzDialog dialog;
    return dialog;
}

// The request's Content-Length counts exactly the bytes after its head.
inline void CheckContentLength(const std::string& request)
{
    const size_t headEnd = request.find("\r\n\r\n");
    Check(headEnd != std::string::npos);
    const size_t at = request.find("\r\nContent-Length: ");
    Check(at != std::string::npos && at < headEnd);
    Check(std::strtoul(request.c_str() + at + 18, nullptr, 10) == request.size() - headEnd - 4);
}

}  // namespace kalvor_fuzz
