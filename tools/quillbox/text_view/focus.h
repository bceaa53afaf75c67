// Which of the dialog's three parts has the keyboard, and what a key does
// there: a pure state machine, as in every desktop dialog.
//
// The order is the text, Copy, OK; Tab goes forward and Shift+Tab back, both
// round. OK has the focus when the dialog opens. Enter and Space press the
// focused button (Copy copies and the dialog stays open; OK closes it); in
// the text Enter presses OK (the text's own keys, the arrows, Home and End,
// move its caret and are not focus steps). Escape closes from anywhere.
#pragma once

namespace about::quillbox {

enum class focus_target { text, copy, ok };

inline constexpr focus_target opening_focus = focus_target::ok;

enum class dialog_key { tab, shift_tab, enter, space, escape, left, right };

enum class dialog_action { none, copy, close };

struct focus_step {
    focus_target focus;
    dialog_action action;
    bool operator==(const focus_step& other) const {
        return focus == other.focus && action == other.action;
    }
};

// What `key` does with the focus on `focus`. Left and Right move between the
// two buttons (and do nothing here for the text, whose caret they move).
focus_step press_key(focus_target focus, dialog_key key);

} // namespace about::quillbox
