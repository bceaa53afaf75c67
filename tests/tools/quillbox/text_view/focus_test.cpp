// The dialog's keyboard focus and what keys do with it.
#include "text_view/focus.h"

#include <gtest/gtest.h>
#include <vector>

namespace about::quillbox {
namespace {

// The first three name places the focus can be, while none is an action, so a row reads as focus,
// key, then {new focus, action}. Copying is spelt dialog_action::copy in the rows because plain
// copy is the target.
constexpr auto text = focus_target::text;
constexpr auto copy = focus_target::copy;
constexpr auto ok = focus_target::ok;
constexpr auto none = dialog_action::none;

TEST(QuillboxFocus, KeysAsInEveryDesktopDialog) {
    const struct {
        focus_target focus;
        dialog_key key;
        // Both halves are compared together, so a row for a moving key also shows that the key
        // acts on nothing, and a row for an acting key shows where the focus stays.
        focus_step step;
        const char* why;
    } cases[] = {
        {text, dialog_key::tab, {copy, none}, "Tab: text, Copy, OK"},
        {copy, dialog_key::tab, {ok, none}, "Tab from Copy"},
        {ok, dialog_key::tab, {text, none}, "Tab from OK goes round"},
        {ok, dialog_key::shift_tab, {copy, none}, "Shift+Tab back"},
        {copy, dialog_key::shift_tab, {text, none}, "Shift+Tab from Copy"},
        {text, dialog_key::shift_tab, {ok, none}, "Shift+Tab from the text goes round"},
        {copy, dialog_key::enter, {copy, dialog_action::copy}, "Enter on Copy copies, stays"},
        {copy, dialog_key::space, {copy, dialog_action::copy}, "Space on Copy"},
        {ok, dialog_key::enter, {ok, dialog_action::close}, "Enter on OK"},
        {ok, dialog_key::space, {ok, dialog_action::close}, "Space on OK"},
        {text, dialog_key::enter, {text, dialog_action::close}, "Enter in the text presses OK"},
        {text, dialog_key::space, {text, none}, "Space in the text does nothing"},
        {text, dialog_key::escape, {text, dialog_action::close}, "Escape from the text"},
        {copy, dialog_key::escape, {copy, dialog_action::close}, "Escape from Copy"},
        {ok, dialog_key::left, {copy, none}, "Left from OK to Copy"},
        {copy, dialog_key::right, {ok, none}, "Right from Copy to OK"},
        {copy, dialog_key::left, {copy, none}, "Left on Copy stays"},
        {text, dialog_key::left, {text, none}, "the text's arrows are its caret's"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(press_key(c.focus, c.key), c.step) << c.why;
    }
}

TEST(QuillboxFocus, WithoutAMouseTheMessageIsCopiedInTwoKeys) {
    // OK at the opening; Shift+Tab to Copy, Enter copies and the dialog
    // stays; Enter then closes from OK after Tab.
    focus_target focus = opening_focus;
    // The run below depends on this start. From the text, Shift+Tab would go round to OK and the
    // first Enter would close the dialog instead of copying.
    EXPECT_EQ(focus, ok);
    std::vector<dialog_action> actions;
    // Each key is pressed from where the last one left the focus: OK to Copy, Copy stays, Copy to
    // OK, OK stays. That is why the same Enter first copies and then closes.
    for (const dialog_key key :
         {dialog_key::shift_tab, dialog_key::enter, dialog_key::tab, dialog_key::enter}) {
        const focus_step step = press_key(focus, key);
        focus = step.focus;
        actions.push_back(step.action);
    }
    EXPECT_EQ(actions,
              (std::vector<dialog_action>{none, dialog_action::copy, none, dialog_action::close}));
}

} // namespace
} // namespace about::quillbox
