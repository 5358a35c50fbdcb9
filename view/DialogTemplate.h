// The main dialog's template: every control with its id, kind, caption, style,
// initial state and rectangle in dialog units. The text lives in
// res/ZQR_Kalvor.dlg and is built into the program.
#pragma once

#include <string>
#include <vector>

namespace kalvor {

enum class ControlKind { Combo, Edit, MultiLineEdit, Button, DefaultButton, Radio, List, Label };

struct ControlTemplate {
    ControlKind kind = ControlKind::Label;
    int id = -1;                 // -1 for labels without an id
    int x = 0, y = 0, cx = 0, cy = 0;
    bool hidden = false;
    bool disabled = false;
    bool readOnly = false;
    bool digitsOnly = false;
    bool groupStart = false;
    bool checked = false;
    std::string caption;         // UTF-8
};

struct DialogTemplate {
    int id = 0;
    int cx = 0, cy = 0;
    std::string fontFace;
    int fontPoints = 0;
    std::vector<ControlTemplate> controls;

    const ControlTemplate* Find(int controlId) const;
};

// Parses the template text; false with a message naming the line on bad input.
bool ParseDialogTemplate(const std::string& text, DialogTemplate& out, std::string& error);

// The built-in template 102.
const DialogTemplate& GetMainDialogTemplate();

inline bool IsSingleLineEdit(const ControlTemplate& c) { return c.kind == ControlKind::Edit; }

}  // namespace kalvor
