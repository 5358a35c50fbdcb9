/*
 * Keeps the template's controls in a map keyed by id and answers the view interface from it, all
 * under one mutex. Accessors look controls up through Find, which records unknown ids and leads to
 * a neutral result such as empty text, -1, 0 or false. The person-like actions check the kind and
 * TakesInput, change state under the lock, and only then call Raise once the lock is released.
 * Raise records the notification and forwards it to the sink. Text changes also wake WaitForText
 * through m_textChanged, so another thread can wait for posted text.
 */
#include "HeadlessDialogView.h"

#include <algorithm>

namespace kalvor {

namespace {

// How much a person may type into an edit whose limit was never set.
const int kInitialEditLimit = 32767;

// Both edit kinds take typing, but only the single-line Edit raises the change notification in
// SetText and Type.
bool IsEdit(ControlKind kind) { return kind == ControlKind::Edit || kind == ControlKind::MultiLineEdit; }
// The kinds Click accepts; radios count, so a click can check them.
bool IsButton(ControlKind kind)
{
    return kind == ControlKind::Button || kind == ControlKind::DefaultButton || kind == ControlKind::Radio;
}

// Only ASCII '0' to '9' pass; an empty text passes too, so a digits-only edit can be cleared.
bool AllDigits(const CString& text)
{
    for (char ch : text.str())
        if (ch < '0' || ch > '9') return false;
    return true;
}

}  // namespace

HeadlessDialogView::HeadlessDialogView(const DialogTemplate& dialogTemplate)
{
    // Id of the first radio in the current run of radios; -1 while the previous control was not a
    // radio.
    int groupLeader = -1;
    for (const ControlTemplate& t : dialogTemplate.controls) {
        if (t.kind != ControlKind::Radio) groupLeader = -1;   // a group of radios ends at the next control
        if (t.id == -1) continue;                             // labels without id cannot be reached
        Control c;
        c.kind = t.kind;
        // Captions are kept as the template holds them (UTF-8, the locale's
        // character set in the usual set-up).
        c.text = CString(t.caption);
        c.enabled = !t.disabled;
        c.visible = !t.hidden;
        c.checked = t.checked;
        c.readOnly = t.readOnly;
        c.digitsOnly = t.digitsOnly;
        if (t.kind == ControlKind::Radio) {
            // A radio leads a new group when the template marks a group start or when it follows a
            // non-radio. For example, radios 10, 11 (group start) and 12 get leaders 10, 11 and
            // 11.
            if (t.groupStart || groupLeader == -1) groupLeader = t.id;
            c.groupLeader = groupLeader;
        }
        // A duplicate id in the template replaces the earlier control.
        m_controls[t.id] = std::move(c);
    }
}

// Callers hold m_lock, since a miss is appended to m_unknownIds and a hit is a pointer into
// m_controls; every miss is recorded, repeats included.
HeadlessDialogView::Control* HeadlessDialogView::Find(int id) const
{
    auto it = m_controls.find(id);
    if (it != m_controls.end()) return &it->second;
    m_unknownIds.push_back(id);
    return nullptr;
}

// The record is appended under the lock before the sink runs, so Notifications already lists it
// while the handler calls back into the view.
void HeadlessDialogView::Raise(int id, int notification)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_notifications.emplace_back(id, notification);
    }
    if (m_sink) m_sink->OnNotify(id, notification);   // never under the lock: handlers call back in
}

// ---- text ----

CString HeadlessDialogView::GetText(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    if (!c) return CString();
    if (c->kind == ControlKind::Combo) {   // a drop-down list shows its selected item
        // A selection of -1 or past the end reads as empty text.
        if (c->selection < 0 || c->selection >= static_cast<int>(c->comboItems.size())) return CString();
        return c->comboItems[static_cast<size_t>(c->selection)].first;
    }
    return c->text;
}

void HeadlessDialogView::SetText(int id, const CString& text)
{
    bool raise = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Control* c = Find(id);
        if (!c) return;
        c->text = std::move(text);
        // Only decided under the lock; the notification goes out after the lock is released,
        // because the handler may call back into the view.
        raise = c->kind == ControlKind::Edit;
    }
    // Waiters are woken for every kind of control, not only edits.
    m_textChanged.notify_all();
    // A single-line edit reports the change before the setter returns.
    if (raise) Raise(id, NOTIFY_EDIT_CHANGE);
}

void HeadlessDialogView::PostText(int id, CString text)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Control* c = Find(id);
        if (!c) return;
        c->text = std::move(text);
        ++c->posts;
    }
    // Raises no notification and only wakes waiters, so the posting thread never runs a handler.
    m_textChanged.notify_all();
}

int HeadlessDialogView::PostCount(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    return c ? c->posts : 0;
}

bool HeadlessDialogView::WaitForText(int id, const std::function<bool(const CString&)>& predicate,
                                     std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The predicate is checked once at the start and on every wake-up, always under m_lock, so it
    // must not call into the view. A missing id keeps the wait going until the timeout and is not
    // recorded as unknown.
    return m_textChanged.wait_for(guard, timeout, [&] {
        auto it = m_controls.find(id);
        return it != m_controls.end() && predicate(it->second.text);
    });
}

// ---- state ----

void HeadlessDialogView::Enable(int id, bool enable)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (Control* c = Find(id)) c->enabled = enable;
}

bool HeadlessDialogView::IsEnabled(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    return c && c->enabled;
}

void HeadlessDialogView::SetCheck(int id, bool checked)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (Control* c = Find(id)) c->checked = checked;
}

bool HeadlessDialogView::GetCheck(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    return c && c->checked;
}

void HeadlessDialogView::SetFocus(int id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Focus moves only to a known id; an unknown id leaves m_focus as it was (0 before any control
    // got focus).
    if (Find(id)) m_focus = id;
}

int HeadlessDialogView::GetFocus() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_focus;
}

void HeadlessDialogView::SetTitle(const CString& title)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_title = title;
}

CString HeadlessDialogView::GetTitle() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_title;
}

// ---- combo boxes ----

void HeadlessDialogView::ComboReset(int id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (Control* c = Find(id)) {
        c->comboItems.clear();
        c->selection = -1;
    }
}

int HeadlessDialogView::ComboAddString(int id, const CString& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Control* c = Find(id);
    if (!c) return -1;
    c->comboItems.emplace_back(text, 0L);   // no sorting: the index is the position
    // Returns the new item's index: with two items already there, the third gets 2.
    return static_cast<int>(c->comboItems.size()) - 1;
}

int HeadlessDialogView::ComboGetCount(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    return c ? static_cast<int>(c->comboItems.size()) : 0;
}

CString HeadlessDialogView::ComboGetItemText(int id, int index) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    if (!c || index < 0 || index >= static_cast<int>(c->comboItems.size())) return CString();
    return c->comboItems[static_cast<size_t>(index)].first;
}

void HeadlessDialogView::ComboSetItemData(int id, int index, long data)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Control* c = Find(id);
    if (c && index >= 0 && index < static_cast<int>(c->comboItems.size()))
        c->comboItems[static_cast<size_t>(index)].second = data;
}

long HeadlessDialogView::ComboGetItemData(int id, int index) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    if (!c || index < 0 || index >= static_cast<int>(c->comboItems.size())) return -1;   // the combo's error value
    return c->comboItems[static_cast<size_t>(index)].second;
}

void HeadlessDialogView::ComboSetCurSel(int id, int index)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Control* c = Find(id);
    if (!c) return;
    // An index outside the items leaves the combo without a selection.
    c->selection = (index >= 0 && index < static_cast<int>(c->comboItems.size())) ? index : -1;
}

int HeadlessDialogView::ComboGetCurSel(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    return c ? c->selection : -1;
}

std::vector<CString> HeadlessDialogView::ComboGetItems(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<CString> items;
    if (const Control* c = Find(id))
        for (const auto& item : c->comboItems) items.push_back(item.first);
    return items;
}

// ---- list view ----

void HeadlessDialogView::ListSetExtendedStyle(int id, unsigned styles)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (Control* c = Find(id)) c->listStyles = styles;
}

unsigned HeadlessDialogView::ListGetExtendedStyle(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    return c ? c->listStyles : 0;
}

void HeadlessDialogView::ListInsertColumn(int id, int column, const CString& heading, int widthPixels)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Control* c = Find(id);
    if (!c) return;
    // The column index is clamped into 0..size, so -1 inserts first, and 99 on two columns appends
    // as the third.
    size_t at = std::min(static_cast<size_t>(std::max(column, 0)), c->listColumns.size());
    c->listColumns.insert(c->listColumns.begin() + static_cast<long>(at), {heading, widthPixels});
}

std::vector<std::pair<CString, int>> HeadlessDialogView::ListGetColumns(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    return c ? c->listColumns : std::vector<std::pair<CString, int>>();
}

int HeadlessDialogView::ListInsertItem(int id, int index, const CString& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Control* c = Find(id);
    if (!c) return -1;
    // An index past the end appends, as the list view does.
    int at = std::min(std::max(index, 0), static_cast<int>(c->listItems.size()));
    // For example, items a, b, c with c selected (2): inserting x at 1 gives a, x, b, c with
    // selection 3.
    c->listItems.insert(c->listItems.begin() + at, text);
    if (c->selection >= at) ++c->selection;   // the selected item moves down with its text
    // Returns the clamped position actually used, so -5 reports 0.
    return at;
}

void HeadlessDialogView::ListDeleteAllItems(int id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (Control* c = Find(id)) {
        c->listItems.clear();
        // The selection is cleared with the items, so it never points past the end.
        c->selection = -1;
    }
}

int HeadlessDialogView::ListGetItemCount(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    return c ? static_cast<int>(c->listItems.size()) : 0;
}

CString HeadlessDialogView::ListGetItemText(int id, int item) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    if (!c || item < 0 || item >= static_cast<int>(c->listItems.size())) return CString();
    return c->listItems[static_cast<size_t>(item)];
}

int HeadlessDialogView::ListGetSelectedItem(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    return c ? c->selection : -1;
}

std::vector<CString> HeadlessDialogView::ListGetItems(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    return c ? c->listItems : std::vector<CString>();
}

// ---- edits, boxes, end ----

void HeadlessDialogView::EditSetLimitText(int id, int limit)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Negative limits are stored as 0, which means the largest limit the control allows; -1 stays
    // reserved for a limit never set.
    if (Control* c = Find(id)) c->limitText = limit < 0 ? 0 : limit;
}

int HeadlessDialogView::GetLimitText(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    if (!c) return -1;
    // An edit never limited reports kInitialEditLimit; -1 here only means an unknown id.
    return c->limitText < 0 ? kInitialEditLimit : c->limitText;
}

void HeadlessDialogView::MessageBox(const CString& text, const CString& caption)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Only recorded: the call returns at once, as if the user had dismissed the box.
    m_messageBoxes.push_back({text, caption});
}

std::vector<HeadlessDialogView::MessageBoxRecord> HeadlessDialogView::MessageBoxes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_messageBoxes;
}

void HeadlessDialogView::ClearMessageBoxes()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_messageBoxes.clear();
}

bool HeadlessDialogView::FileOpenDialog(const CString& filter, CString& path)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The filter is recorded even when the dialog is cancelled, so FileOpenFilters lists every
    // dialog shown.
    m_fileOpenFilters.push_back(filter);
    if (m_fileOpenAnswers.empty()) return false;   // nobody scripted an answer: the user cancels
    std::pair<bool, CString> answer = std::move(m_fileOpenAnswers.front());
    m_fileOpenAnswers.pop_front();
    // Each answer is used once, in queue order; a cancel leaves path untouched, so the caller
    // keeps the value it passed in.
    if (answer.first) path = answer.second;
    return answer.first;
}

void HeadlessDialogView::QueueFileOpenAnswer(const CString& path)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_fileOpenAnswers.emplace_back(true, path);
}

void HeadlessDialogView::QueueFileOpenCancel()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_fileOpenAnswers.emplace_back(false, CString());
}

std::vector<CString> HeadlessDialogView::FileOpenFilters() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fileOpenFilters;
}

void HeadlessDialogView::EndDialog(int result)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Only sets the flag: the view keeps answering calls afterwards, and a second call overwrites
    // the result.
    m_ended = true;
    m_endResult = result;
}

bool HeadlessDialogView::Ended() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ended;
}

int HeadlessDialogView::EndResult() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_endResult;
}

// ---- what a person does ----

bool HeadlessDialogView::Click(int id)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Control* c = Find(id);
        // The checks run in the order unknown id, not a button, then hidden or disabled; any
        // failure returns false with no focus change and no notification.
        if (!c || !IsButton(c->kind) || !TakesInput(*c)) return false;
        if (c->kind == ControlKind::Radio) {
            // An automatic radio button checks itself and clears the rest of its group.
            for (auto& entry : m_controls)
                if (entry.second.kind == ControlKind::Radio && entry.second.groupLeader == c->groupLeader)
                    entry.second.checked = entry.first == id;
        }
        // Focus moves to the clicked control; clicking a radio that is already checked still
        // raises the notification.
        m_focus = id;
    }
    Raise(id, NOTIFY_BUTTON_CLICKED);
    return true;
}

bool HeadlessDialogView::Type(int id, const CString& text)
{
    bool raise = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Control* c = Find(id);
        // Refused before anything changes: a read-only edit keeps its text, and no notification is
        // raised.
        if (!c || !IsEdit(c->kind) || !TakesInput(*c) || c->readOnly) return false;
        if (c->digitsOnly && !AllDigits(text)) return false;
        int limit = c->limitText < 0 ? kInitialEditLimit : c->limitText;
        // With a limit of 5, typing "abcdefg" stores "abcde"; a limit of 0 cuts nothing.
        c->text = (limit > 0 && text.GetLength() > limit) ? text.Left(limit) : text;
        m_focus = id;
        raise = c->kind == ControlKind::Edit;
    }
    m_textChanged.notify_all();
    if (raise) Raise(id, NOTIFY_EDIT_CHANGE);
    return true;
}

bool HeadlessDialogView::SelectCombo(int id, int index)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Control* c = Find(id);
        if (!c || c->kind != ControlKind::Combo || !TakesInput(*c)) return false;
        // -1 is accepted and clears the selection; any other index outside the items is refused,
        // whereas ComboSetCurSel turns it into -1.
        if (index < -1 || index >= static_cast<int>(c->comboItems.size())) return false;
        c->selection = index;
        m_focus = id;
    }
    Raise(id, NOTIFY_COMBO_SELCHANGE);
    return true;
}

bool HeadlessDialogView::ClickListItem(int id, int index)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Control* c = Find(id);
        if (!c || c->kind != ControlKind::List || !TakesInput(*c)) return false;
        // The index is never refused here: 3 on a three-item list, or -7, clears the selection and
        // still raises the click.
        c->selection = (index >= 0 && index < static_cast<int>(c->listItems.size())) ? index : -1;
        m_focus = id;
    }
    Raise(id, NOTIFY_LIST_CLICK);
    return true;
}

// Skips the kind and TakesInput checks, so it reaches hidden or disabled controls, and even
// unknown ids, which are not added to UnknownIds.
void HeadlessDialogView::Notify(int id, int notification) { Raise(id, notification); }

// ---- inspection ----

bool HeadlessDialogView::Exists(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Uses count instead of Find, so asking about a missing id does not add it to UnknownIds.
    return m_controls.count(id) != 0;
}

bool HeadlessDialogView::IsVisible(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    return c && c->visible;
}

bool HeadlessDialogView::IsReadOnly(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Control* c = Find(id);
    return c && c->readOnly;
}

std::vector<std::pair<int, int>> HeadlessDialogView::Notifications() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Returns a copy, so a test can inspect it while handlers keep raising.
    return m_notifications;
}

void HeadlessDialogView::ClearNotifications()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_notifications.clear();
}

std::vector<int> HeadlessDialogView::UnknownIds() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An id appears once for each lookup that missed, so it can be listed many times.
    return m_unknownIds;
}

}  // namespace kalvor
