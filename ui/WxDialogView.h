// The main dialog as a real window: the controls of a dialog template built
// into native wxWidgets controls, reached by their template ids. User actions
// become the notifications of the dialog's message map.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <wx/dialog.h>
#include <wx/font.h>

#include "DialogScale.h"
#include "view/DialogTemplate.h"
#include "view/DialogView.h"

class wxWindow;
class wxChoice;
class wxListCtrl;
class wxTextCtrl;
class wxTimer;

namespace kalvor {

class WxDialogView : public IDialogView {
public:
    // Builds the dialog window (top level, no parent) with every control of
    // the template.
    explicit WxDialogView(const DialogTemplate& dialogTemplate = GetMainDialogTemplate());
    ~WxDialogView() override;
    WxDialogView(const WxDialogView&) = delete;
    WxDialogView& operator=(const WxDialogView&) = delete;

    // Who receives the notifications (the dialog's message map); may be null.
    void SetSink(INotificationSink* sink) { m_sink = sink; }

    // Runs the dialog modally until EndDialog; returns its result.
    int ShowModal();

    // The window and its controls (tests and the start-up code).
    wxDialog* Window() const { return m_dialog; }
    wxWindow* Control(int id) const;
    const DialogScale& Scale() const { return m_scale; }
    // Every control built for the template, in template order (labels included).
    const std::vector<std::pair<const ControlTemplate*, wxWindow*>>& Controls() const { return m_controls; }
    // Paints a label's text in the given colour (0x00BBGGRR).
    void SetTextColour(int id, unsigned colorRef);

    // ---- IDialogView ----
    CString GetText(int id) const override;
    void SetText(int id, const CString& text) override;
    void PostText(int id, CString text) override;
    void Enable(int id, bool enable) override;
    bool IsEnabled(int id) const override;
    void SetCheck(int id, bool checked) override;
    bool GetCheck(int id) const override;
    void SetFocus(int id) override;
    void SetTitle(const CString& title) override;
    CString GetTitle() const override;

    void ComboReset(int id) override;
    int ComboAddString(int id, const CString& text) override;
    int ComboGetCount(int id) const override;
    CString ComboGetItemText(int id, int index) const override;
    void ComboSetItemData(int id, int index, long data) override;
    long ComboGetItemData(int id, int index) const override;
    void ComboSetCurSel(int id, int index) override;
    int ComboGetCurSel(int id) const override;

    void ListSetExtendedStyle(int id, unsigned styles) override;
    void ListInsertColumn(int id, int column, const CString& heading, int widthPixels) override;
    int ListInsertItem(int id, int index, const CString& text) override;
    void ListDeleteAllItems(int id) override;
    int ListGetItemCount(int id) const override;
    CString ListGetItemText(int id, int item) const override;
    int ListGetSelectedItem(int id) const override;

    void EditSetLimitText(int id, int limit) override;

    void MessageBox(const CString& text, const CString& caption = CString()) override;
    bool FileOpenDialog(const CString& filter, CString& path) override;
    void EndDialog(int result) override;

private:
    wxFont ChooseDialogFont(const DialogTemplate& dialogTemplate) const;
    void BuildControls(const DialogTemplate& dialogTemplate);
    wxWindow* CreateControl(const ControlTemplate& c, bool firstRadioOfGroup);
    wxRect PlaceControl(const ControlTemplate& c, wxWindow* control) const;
    void BindNotifications(const ControlTemplate& c, wxWindow* control);
    void Raise(int id, int notification);
    void RaisePendingListClick();
    void FocusFirstControl();
    void ShowText(int id, const CString& text);
    void StartPostedTextTimer();
    void ApplyPostedTexts();

    wxChoice* Combo(int id) const;
    wxListCtrl* List(int id) const;
    wxTextCtrl* Edit(int id) const;

    const DialogTemplate m_template;     // the view's own copy: Controls() points into it
    wxDialog* m_dialog = nullptr;
    DialogScale m_scale;
    std::map<int, wxWindow*> m_byId;
    std::map<int, ControlKind> m_kinds;
    std::set<int> m_implicitColumn;      // lists whose only column was made for early items
    std::vector<std::pair<const ControlTemplate*, wxWindow*>> m_controls;
    INotificationSink* m_sink = nullptr;
    bool m_settingText = false;          // inside SetText: its own event is not a user's change
    int m_pendingListClick = -1;         // a list whose click is not reported yet
    bool m_endRequested = false;         // EndDialog came before the modal run
    int m_endResult = 0;
    std::shared_ptr<char> m_alive;       // expires with the view; queued calls check it
    std::weak_ptr<char> m_aliveToken;    // set once, so other threads copy it without a race

    // Texts posted by other threads and not yet shown, the newest per control.
    // A one-shot timer shows them: it runs from the toolkit's main loop
    // between input events, so a stream of posts cannot starve the keyboard.
    std::mutex m_postedLock;
    std::map<int, CString> m_posted;
    std::unique_ptr<wxTimer> m_postedTimer;
};

// The child window of a report list that shows the rows (below its header).
wxWindow* ListRowsWindow(wxListCtrl* list);

// A file-open filter of the form "Text (*.xml)|*.xml|All (*.*)|*.*||" in the
// toolkit's form: no empty trailing pairs, and "*.*" matching every name.
wxString ToWxFileFilter(const CString& filter);

}  // namespace kalvor
