// A dialog view without a window: keeps every control of the main dialog's
// template in memory (text, enabled, visible and check state, combo and list
// items) so that the dialog logic runs in tests exactly as in the window.
//
// Tests drive it like a person would: Click, Type, SelectCombo and
// ClickListItem refuse hidden or disabled controls and raise the same
// notifications the window raises. Message boxes are recorded and file-open
// dialogs are answered from a queue the test fills beforehand.
//
// Thread safety: the control state is guarded by one mutex that is never held
// while a notification runs, so PostText may be called from any thread (the
// receiver of the long connection) while the user-interface thread is inside
// a handler, even one that waits for that thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "view/DialogTemplate.h"
#include "view/DialogView.h"

namespace kalvor {

class HeadlessDialogView : public IDialogView {
public:
    // Builds the controls of the given template (the main dialog's by default).
    explicit HeadlessDialogView(const DialogTemplate& dialogTemplate = GetMainDialogTemplate());
    ~HeadlessDialogView() override = default;
    HeadlessDialogView(const HeadlessDialogView&) = delete;
    HeadlessDialogView& operator=(const HeadlessDialogView&) = delete;

    // Who receives the notifications (the dialog's message map); may be null.
    void SetSink(INotificationSink* sink) { m_sink = sink; }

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

    // ---- what a person does (false, and nothing happens, when the control
    //      is unknown, hidden or disabled, or does not take that action) ----

    // Clicks a button or radio button; an automatic radio button becomes the
    // checked one of its group first.
    bool Click(int id);
    // Replaces the text of an edit as typing would (read-only edits refuse;
    // digits-only edits refuse text with other characters; the text limit
    // cuts it). A single-line edit raises its change notification.
    bool Type(int id, const CString& text);
    // Selects a combo item (-1: none) and raises the selection change.
    bool SelectCombo(int id, int index);
    // Clicks a list item (-1 or past the end: the empty area, which clears the
    // selection) and raises the list click.
    bool ClickListItem(int id, int index);
    // Raises a notification directly, as the window would for a control that
    // a person cannot reach (the hidden buttons).
    void Notify(int id, int notification);

    // ---- inspection ----
    bool Exists(int id) const;
    bool IsVisible(int id) const;
    bool IsReadOnly(int id) const;
    int GetLimitText(int id) const;        // 0 = the largest the control allows
    int GetFocus() const;
    unsigned ListGetExtendedStyle(int id) const;
    std::vector<std::pair<CString, int>> ListGetColumns(int id) const;   // heading, width
    std::vector<CString> ListGetItems(int id) const;
    std::vector<CString> ComboGetItems(int id) const;
    // How many texts were posted to the control so far: a text posted and
    // replaced before anyone looked still counts.
    int PostCount(int id) const;
    // Waits until the control's text satisfies the predicate (text posted by
    // another thread); true when it did before the timeout.
    bool WaitForText(int id, const std::function<bool(const CString&)>& predicate,
                     std::chrono::milliseconds timeout) const;

    struct MessageBoxRecord {
        CString text;
        CString caption;
    };
    std::vector<MessageBoxRecord> MessageBoxes() const;
    void ClearMessageBoxes();

    // Answers for the next file-open dialogs, in order; an empty queue cancels.
    void QueueFileOpenAnswer(const CString& path);
    void QueueFileOpenCancel();
    std::vector<CString> FileOpenFilters() const;   // the filter of every dialog shown

    // Every notification raised, in order (control id, notification).
    std::vector<std::pair<int, int>> Notifications() const;
    void ClearNotifications();

    bool Ended() const;
    int EndResult() const;

    // Ids that the logic used although the template has no such control.
    std::vector<int> UnknownIds() const;

private:
    struct Control {
        ControlKind kind = ControlKind::Label;
        int groupLeader = -1;      // id of the first radio of the group (radios only)
        CString text;
        bool enabled = true;
        bool visible = true;
        bool checked = false;
        bool readOnly = false;
        bool digitsOnly = false;
        int limitText = -1;        // -1: never set (the control's initial limit)
        std::vector<std::pair<CString, long>> comboItems;
        std::vector<CString> listItems;
        std::vector<std::pair<CString, int>> listColumns;
        unsigned listStyles = 0;
        int selection = -1;        // combo or list selection
        int posts = 0;             // texts posted (PostText)
    };

    // Looks a control up under m_lock; records unknown ids.
    Control* Find(int id) const;
    void Raise(int id, int notification);
    bool TakesInput(const Control& c) const { return c.visible && c.enabled; }

    mutable std::mutex m_lock;
    mutable std::condition_variable m_textChanged;
    mutable std::map<int, Control> m_controls;
    mutable std::vector<int> m_unknownIds;
    CString m_title;
    int m_focus = 0;
    std::vector<MessageBoxRecord> m_messageBoxes;
    std::deque<std::pair<bool, CString>> m_fileOpenAnswers;   // (picked, path)
    std::vector<CString> m_fileOpenFilters;
    std::vector<std::pair<int, int>> m_notifications;
    bool m_ended = false;
    int m_endResult = 0;
    INotificationSink* m_sink = nullptr;
};

}  // namespace kalvor
