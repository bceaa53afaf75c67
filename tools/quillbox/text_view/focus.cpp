/*
 * Maps a focus and a key to the focus after it and the action to carry out, keeping no state: the
 * caller holds the focus and passes it to the next press_key. Tab steps round the cycle in
 * forward, and backward is built on it.
 */
#include "text_view/focus.h"

namespace about::quillbox {
namespace {

focus_target forward(focus_target focus) {
    switch (focus) {
    case focus_target::text:
        return focus_target::copy;
    case focus_target::copy:
        return focus_target::ok;
    case focus_target::ok:
        return focus_target::text;
    }
    return focus;
}

focus_target backward(focus_target focus) {
    // In a cycle of three, two steps forward are one back; with a fourth part this would no longer
    // hold.
    return forward(forward(focus));
}

} // namespace

focus_step press_key(focus_target focus, dialog_key key) {
    switch (key) {
    case dialog_key::tab:
        return {forward(focus), dialog_action::none};
    case dialog_key::shift_tab:
        return {backward(focus), dialog_action::none};
    case dialog_key::escape:
        return {focus, dialog_action::close};
    case dialog_key::enter:
        return {focus, focus == focus_target::copy ? dialog_action::copy : dialog_action::close};
    case dialog_key::space:
        if (focus == focus_target::text) {
            return {focus, dialog_action::none};
        }
        return {focus, focus == focus_target::copy ? dialog_action::copy : dialog_action::close};
    case dialog_key::left:
        return {focus == focus_target::ok ? focus_target::copy : focus, dialog_action::none};
    case dialog_key::right:
        return {focus == focus_target::copy ? focus_target::ok : focus, dialog_action::none};
    }
    return {focus, dialog_action::none};
}

} // namespace about::quillbox
