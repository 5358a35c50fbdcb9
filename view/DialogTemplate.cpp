/*
 * Turns the line-based dialog template text into a DialogTemplate and serves the built-in one.
 * ParseDialogTemplate reads it line by line: a DIALOG header must come before any control line,
 * and each control line maps its kind word through ParseKind, then reads five numbers, a flag list
 * through ApplyFlags and a quoted caption through ReadQuoted. GetMainDialogTemplate parses the
 * compiled-in text once and hands out that same object afterwards, where Find looks controls up by
 * id.
 */
#include "DialogTemplate.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace kalvor {

extern const char* const kMainDialogTemplateText;   // generated from res/ZQR_Kalvor.dlg

// Linear search in template order, so with duplicate ids the first one wins; -1, the id of labels
// without one, never matches.
const ControlTemplate* DialogTemplate::Find(int controlId) const
{
    for (const ControlTemplate& c : controls)
        if (c.id == controlId && controlId != -1) return &c;
    return nullptr;
}

static bool ParseKind(const std::string& word, ControlKind& kind)
{
    static const struct { const char* name; ControlKind kind; } kinds[] = {
        {"COMBO", ControlKind::Combo},   {"EDIT", ControlKind::Edit},
        {"MEDIT", ControlKind::MultiLineEdit}, {"BUTTON", ControlKind::Button},
        {"DEFBUTTON", ControlKind::DefaultButton}, {"RADIO", ControlKind::Radio},
        {"LIST", ControlKind::List},     {"LABEL", ControlKind::Label},
    };
    for (const auto& k : kinds)
        if (word == k.name) { kind = k.kind; return true; }
    return false;
}

static bool ApplyFlags(const std::string& flags, ControlTemplate& c)
{
    // "-" stands for an empty flag list; any unknown word, an empty one between two commas
    // included, rejects the line.
    if (flags == "-") return true;
    std::stringstream list(flags);
    std::string flag;
    while (std::getline(list, flag, ',')) {
        if (flag == "HIDDEN") c.hidden = true;
        else if (flag == "DISABLED") c.disabled = true;
        else if (flag == "READONLY") c.readOnly = true;
        else if (flag == "NUMBER") c.digitsOnly = true;
        else if (flag == "GROUP") c.groupStart = true;
        else if (flag == "CHECKED") c.checked = true;
        else return false;
    }
    return true;
}

// The quoted text at the end of a line.
static bool ReadQuoted(std::istream& in, std::string& out)
{
    in >> std::ws;
    if (in.get() != '"') return false;
    out.clear();
    int ch;
    while ((ch = in.get()) != EOF && ch != '"') out += static_cast<char>(ch);
    return ch == '"';
}

bool ParseDialogTemplate(const std::string& text, DialogTemplate& out, std::string& error)
{
    out = DialogTemplate();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool haveHeader = false;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so the error names the line's place
        // in the whole text.
        ++number;
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream in(line);
        std::string word;
        in >> word;
        bool ok;
        if (word == "DIALOG") {
            ok = static_cast<bool>(in >> out.id >> out.cx >> out.cy) && ReadQuoted(in, out.fontFace) &&
                 static_cast<bool>(in >> out.fontPoints);
            haveHeader = ok;
        } else {
            ControlTemplate c;
            std::string flags;
            // For example, EDIT 1001 10 20 80 12 NUMBER,DISABLED "Count" gives an Edit with id
            // 1001 at (10,20), 80 by 12, digits-only and disabled.
            ok = haveHeader && ParseKind(word, c.kind) &&
                 static_cast<bool>(in >> c.id >> c.x >> c.y >> c.cx >> c.cy >> flags) && ApplyFlags(flags, c) &&
                 ReadQuoted(in, c.caption);
            if (ok) out.controls.push_back(std::move(c));
        }
        if (!ok) {
            error = "dialog template line " + std::to_string(number) + ": " + line;
            return false;
        }
    }
    if (!haveHeader) {
        error = "dialog template has no DIALOG line";
        return false;
    }
    return true;
}

const DialogTemplate& GetMainDialogTemplate()
{
    // A function-local static is initialised once, on the first call, even with several threads;
    // later calls return the same object.
    static const DialogTemplate dialog = [] {
        DialogTemplate parsed;
        std::string error;
        if (!ParseDialogTemplate(kMainDialogTemplateText, parsed, error)) {
            fprintf(stderr, "%s\n", error.c_str());
            abort();   // the built-in template is part of the program
        }
        return parsed;
    }();
    return dialog;
}

}  // namespace kalvor
