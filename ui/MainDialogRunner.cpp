#include "MainDialogRunner.h"

#include "WxDialogView.h"
#include "app/ZQR_KalvorDlg.h"

namespace kalvor {

// The labels ask the dialog for their colours once: the toolkit paints them
// itself, so the answer is applied up front instead of on every repaint.
static void ApplyControlColours(WxDialogView& view, CZQR_KalvorDlg& dialog)
{
    for (const auto& entry : view.Controls()) {
        const ControlTemplate& c = *entry.first;
        if (c.kind != ControlKind::Label || c.id == -1) continue;
        CtlColorRequest request;
        request.controlId = c.id;
        request.isStatic = true;
        dialog.OnCtlColor(request);
        if (request.handled) view.SetTextColour(c.id, request.textColor);
    }
}

int RunMainDialog()
{
    WxDialogView view;
    CZQR_KalvorDlg dialog(view);
    view.SetSink(&dialog);
    dialog.OnInitDialog();
    ApplyControlColours(view, dialog);
    const int result = view.ShowModal();
    // The window is still there while the dialog tears down, as at destruction.
    dialog.OnDestroy();
    view.SetSink(nullptr);
    return result;
}

}  // namespace kalvor
