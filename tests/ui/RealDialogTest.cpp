// The main dialog's logic running in the real window.
#include <gtest/gtest.h>

#include <wx/choice.h>

#include "WindowTestSupport.h"
#include "ui/WxDialogView.h"
#include "app/ZQR_KalvorDlg.h"

namespace kalvor {
namespace {

int EntriesOfModule(const CZQR_KalvorDlg& dialog, long moduleId)
{
    int n = 0;
    for (const API_INTERFACE& entry : dialog.catalogue)
        if (entry.moduleId == moduleId) ++n;
    return n;
}

TEST(RealDialogTest, StartsWithTitleCatalogueAndFirstModuleListed)
{
    WxDialogView view;
    CZQR_KalvorDlg dialog(view);
    view.SetSink(&dialog);
    EXPECT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(view.Window()->GetTitle(), "Kalvor V3.0.0.15");
    EXPECT_EQ(view.ComboGetCurSel(IDC_COMBO_MODULES), 0);
    EXPECT_EQ(view.ComboGetCurSel(IDC_COMBO_AUTH), 0);
    EXPECT_EQ(view.GetText(IDC_RADIO_SHORT), "Short connect");
    EXPECT_EQ(view.GetText(IDC_EDIT_USER), "admin");
    EXPECT_FALSE(view.IsEnabled(IDC_EDIT_PASSWORD));
    EXPECT_GT(view.ListGetItemCount(IDC_LIST_INTERFACE), 0);
    dialog.OnDestroy();
    view.SetSink(nullptr);
}

// Filling the connection fields at start-up raises their change notifications
// in the real window as it fills them, in the order of the fields.
TEST(RealDialogTest, StartUpRaisesTheFieldChangesInOrder)
{
    struct Forwarder : INotificationSink {
        CZQR_KalvorDlg* dialog = nullptr;
        std::vector<int> editChanges;
        void OnNotify(int id, int notification) override
        {
            if (notification == NOTIFY_EDIT_CHANGE) editChanges.push_back(id);
            dialog->OnNotify(id, notification);
        }
    } forwarder;
    WxDialogView view;
    CZQR_KalvorDlg dialog(view);
    forwarder.dialog = &dialog;
    view.SetSink(&forwarder);
    dialog.OnInitDialog();
    const std::vector<int> expected = {IDC_EDIT_USER, IDC_EDIT_PASSWORD, IDC_EDIT_IP,
                                       IDC_EDIT_LONGPORT, IDC_EDIT_SHORTPORT, IDC_EDIT_PORT};
    EXPECT_EQ(forwarder.editChanges, expected);
    EXPECT_EQ(view.GetText(IDC_EDIT_PORT), "8080");
    dialog.OnDestroy();
    view.SetSink(nullptr);
}

// A person picks each module in the real combo; the real list then shows
// exactly that module's catalogue entries, in catalogue order.
TEST(RealDialogTest, ChoosingAModuleInTheComboFillsTheList)
{
    WxDialogView view;
    CZQR_KalvorDlg dialog(view);
    view.SetSink(&dialog);
    dialog.OnInitDialog();
    auto* combo = dynamic_cast<wxChoice*>(view.Control(IDC_COMBO_MODULES));
    ASSERT_NE(combo, nullptr);
    ASSERT_GT(combo->GetCount(), 1u);
    int listed = 0;
    for (unsigned i = combo->GetCount(); i-- > 0;) {
        combo->SetSelection(int(i));
        wxCommandEvent event(wxEVT_CHOICE, combo->GetId());
        event.SetEventObject(combo);
        event.SetInt(int(i));
        combo->ProcessWindowEvent(event);
        const long moduleId = view.ComboGetItemData(IDC_COMBO_MODULES, int(i));
        EXPECT_EQ(view.ListGetItemCount(IDC_LIST_INTERFACE), EntriesOfModule(dialog, moduleId))
            << combo->GetString(i).utf8_string();
        listed += view.ListGetItemCount(IDC_LIST_INTERFACE);
        int row = 0;
        for (const API_INTERFACE& entry : dialog.catalogue)
            if (entry.moduleId == moduleId && row < view.ListGetItemCount(IDC_LIST_INTERFACE)) {
                EXPECT_EQ(view.ListGetItemText(IDC_LIST_INTERFACE, row++), entry.interfaceName);
            }
    }
    EXPECT_EQ(listed, dialog.catalogue.GetCount());
    EXPECT_EQ(listed, 94);   // the built-in entries; no request folders beside the tests
    dialog.OnDestroy();
    view.SetSink(nullptr);
}

}  // namespace
}  // namespace kalvor
