// quillbox-access.so: the dialog as a screen reader sees it. An ATK tree (the
// application, the dialog named by its caption, a label a line of the
// message, the Copy and OK buttons) kept as the window's snapshots say, and
// libatk-bridge, which serves it on the accessibility bus. Both live on a
// thread of their own with a GMainContext of its own; the window's thread only
// hands snapshots over (access_seam.h).
#include "accessibility/access_seam.h"

#include <algorithm>
#include <atk-bridge.h>
#include <atk/atk.h>
#include <condition_variable>
#include <glib-object.h>
#include <glib.h>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#ifndef QUILLBOX_VERSION
#define QUILLBOX_VERSION "0"
#endif

namespace {

// Events the bridge sends before it has heard from the registry which ones
// are listened to are dropped: the first announcement waits this long after
// the bridge's start.
constexpr guint settle_ms = 100;

// What the tree shows, owned.
struct shown {
    std::string caption;
    std::vector<std::string> lines;
    std::string copy_label = "Copy";
    quillbox_access_rect window{}, text_area{}, copy{}, ok{};
    int origin_known = 0;
    int line_height = 0;
    int focus = QUILLBOX_ACCESS_FOCUS_NONE;
    bool active = false;
    int caret_line = 0, caret_column = 0;
    std::vector<int> line_tops; // one a line, relative to the window; empty: evenly spaced
    int selection_start_line = 0, selection_start_column = 0;
    int selection_stop_line = 0, selection_stop_column = 0;
};

enum node_kind { kind_application, kind_dialog, kind_line, kind_copy, kind_ok };

struct module_state {
    // Shared with the window's thread.
    std::mutex lock;
    std::condition_variable started;
    std::optional<bool> start_result;
    std::optional<shown> pending;
    bool apply_scheduled = false;
    GMainContext* context = nullptr;
    quillbox_access_action_fn on_action = nullptr;
    void* action_context = nullptr;

    // The bridge's thread alone from here on.
    shown current;
    AtkObject* application = nullptr;
    AtkObject* dialog = nullptr;
    std::vector<AtkObject*> lines;
    AtkObject* copy = nullptr;
    AtkObject* ok = nullptr;
    bool settled = false;
    bool announced_active = false;
    AtkObject* announced_focus = nullptr;
    std::vector<std::pair<guint, gulong>> listeners; // signal, emission hook
};

// Made once and never freed: the bridge's thread runs until the process ends.
module_state* state = nullptr;

// --- The objects ----------------------------------------------------------------

struct QbNode {
    AtkObject parent_instance;
    int kind;
    int index; // of a line
};
struct QbNodeClass {
    AtkObjectClass parent_class;
};
struct QbDialog {
    QbNode parent_instance;
};
struct QbDialogClass {
    QbNodeClass parent_class;
};
struct QbLine {
    QbNode parent_instance;
};
struct QbLineClass {
    QbNodeClass parent_class;
};
struct QbButton {
    QbNode parent_instance;
};
struct QbButtonClass {
    QbNodeClass parent_class;
};

void node_component_init(AtkComponentIface* iface);
void line_text_init(AtkTextIface* iface);
void button_action_init(AtkActionIface* iface);

G_DEFINE_TYPE_WITH_CODE(QbNode, qb_node, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, node_component_init))
G_DEFINE_TYPE_WITH_CODE(QbDialog, qb_dialog, qb_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, nullptr))
G_DEFINE_TYPE_WITH_CODE(QbLine, qb_line, qb_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, line_text_init))
G_DEFINE_TYPE_WITH_CODE(QbButton, qb_button, qb_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, button_action_init))

QbNode* node_of(gpointer object) {
    return G_TYPE_CHECK_INSTANCE_CAST(object, qb_node_get_type(), QbNode);
}

// The object that has the keyboard: a button, or with the text's focus the
// line its caret is on (a line is a label that can be selected from, as a
// toolkit's selectable label is); nothing while the window has no focus.
AtkObject* focused_object() {
    const shown& s = state->current;
    if (!s.active) {
        return nullptr;
    }
    switch (s.focus) {
    case QUILLBOX_ACCESS_FOCUS_COPY:
        return state->copy;
    case QUILLBOX_ACCESS_FOCUS_OK:
        return state->ok;
    case QUILLBOX_ACCESS_FOCUS_TEXT:
        if (state->lines.empty()) {
            return nullptr;
        }
        return state->lines[std::size_t(std::clamp(s.caret_line, 0, int(state->lines.size()) - 1))];
    default:
        return nullptr;
    }
}

gint node_n_children(AtkObject* object) {
    switch (node_of(object)->kind) {
    case kind_application:
        return 1;
    case kind_dialog:
        return gint(state->lines.size()) + 2;
    default:
        return 0;
    }
}

AtkObject* node_ref_child(AtkObject* object, gint i) {
    AtkObject* child = nullptr;
    const auto n_lines = gint(state->lines.size());
    if (node_of(object)->kind == kind_application && i == 0) {
        child = state->dialog;
    } else if (node_of(object)->kind == kind_dialog && i >= 0) {
        if (i < n_lines) {
            child = state->lines[std::size_t(i)];
        } else if (i == n_lines) {
            child = state->copy;
        } else if (i == n_lines + 1) {
            child = state->ok;
        }
    }
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint node_index_in_parent(AtkObject* object) {
    const QbNode* node = node_of(object);
    const auto n_lines = gint(state->lines.size());
    switch (node->kind) {
    case kind_dialog:
        return 0;
    case kind_line:
        return node->index;
    case kind_copy:
        return n_lines;
    case kind_ok:
        return n_lines + 1;
    default:
        return -1;
    }
}

AtkStateSet* node_ref_state_set(AtkObject* object) {
    AtkStateSet* set = ATK_OBJECT_CLASS(qb_node_parent_class)->ref_state_set(object);
    const int kind = node_of(object)->kind;
    if (kind != kind_application) {
        for (const AtkStateType s :
             {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING}) {
            atk_state_set_add_state(set, s);
        }
    }
    if (kind == kind_dialog) {
        atk_state_set_add_state(set, ATK_STATE_RESIZABLE);
        if (state->current.active) {
            atk_state_set_add_state(set, ATK_STATE_ACTIVE);
        }
    }
    const bool focused = focused_object() == object;
    if (kind == kind_line) {
        atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
        // Only the line with the caret, while the text has the focus, is
        // focusable and selectable from: a screen reader reads a dialog's
        // other labels when it opens (newer Orca leaves focusable ones for
        // the focus to reach), and the text's focus reaches them one by one.
        if (focused) {
            atk_state_set_add_state(set, ATK_STATE_SELECTABLE_TEXT);
        }
    }
    if (kind == kind_copy || kind == kind_ok || (kind == kind_line && focused)) {
        atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    }
    if (focused) {
        atk_state_set_add_state(set, ATK_STATE_FOCUSED);
    }
    return set;
}

void qb_node_class_init(QbNodeClass* klass) {
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_n_children = node_n_children;
    object->ref_child = node_ref_child;
    object->get_index_in_parent = node_index_in_parent;
    object->ref_state_set = node_ref_state_set;
}
void qb_node_init(QbNode* node) {
    node->kind = kind_application;
    node->index = 0;
}
void qb_dialog_class_init(QbDialogClass*) {}
void qb_dialog_init(QbDialog*) {}
void qb_line_class_init(QbLineClass*) {}
void qb_line_init(QbLine*) {}
void qb_button_class_init(QbButtonClass*) {}
void qb_button_init(QbButton*) {}

// --- Where they are ---------------------------------------------------------------

// The node's box relative to the window.
quillbox_access_rect window_box(const QbNode* node) {
    const shown& s = state->current;
    switch (node->kind) {
    case kind_dialog:
        return {0, 0, s.window.width, s.window.height};
    case kind_line: {
        const auto index = std::size_t(node->index);
        const int top = index < s.line_tops.size() ? s.line_tops[index]
                                                   : s.text_area.y + node->index * s.line_height;
        return {s.text_area.x, top, s.text_area.width, s.line_height};
    }
    case kind_copy:
        return s.copy;
    case kind_ok:
        return s.ok;
    default:
        return {};
    }
}

quillbox_access_rect box_in(const QbNode* node, AtkCoordType coords) {
    quillbox_access_rect box = window_box(node);
    const shown& s = state->current;
    // The dialog's parent is the screen; everything else's, the dialog.
    const bool on_screen =
        coords == ATK_XY_SCREEN || (coords == ATK_XY_PARENT && node->kind == kind_dialog);
    if (on_screen && s.origin_known) {
        box.x += s.window.x;
        box.y += s.window.y;
    }
    return box;
}

void node_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                  AtkCoordType coords) {
    const quillbox_access_rect box = box_in(node_of(component), coords);
    if (x) {
        *x = box.x;
    }
    if (y) {
        *y = box.y;
    }
    if (width) {
        *width = box.width;
    }
    if (height) {
        *height = box.height;
    }
}

AtkLayer node_layer(AtkComponent* component) {
    return node_of(component)->kind == kind_dialog ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void node_component_init(AtkComponentIface* iface) {
    iface->get_extents = node_extents;
    iface->get_layer = node_layer;
}

// --- A line's text ------------------------------------------------------------------

const std::string& line_text(AtkText* text) {
    static const std::string none;
    const auto index = std::size_t(node_of(text)->index);
    return index < state->current.lines.size() ? state->current.lines[index] : none;
}

gint line_length(const std::string& line) {
    return gint(g_utf8_strlen(line.c_str(), gssize(line.size())));
}

// Characters [start, end) of the line (end -1: to its end), clamped to it.
gchar* line_slice(const std::string& line, gint start, gint end) {
    const gint length = line_length(line);
    if (end < 0 || end > length) {
        end = length;
    }
    start = CLAMP(start, 0, end);
    const gchar* from = g_utf8_offset_to_pointer(line.c_str(), start);
    const gchar* to = g_utf8_offset_to_pointer(line.c_str(), end);
    return g_strndup(from, gsize(to - from));
}

gchar* text_get_text(AtkText* text, gint start, gint end) {
    return line_slice(line_text(text), start, end);
}

gint text_character_count(AtkText* text) {
    return line_length(line_text(text));
}

gunichar text_character_at(AtkText* text, gint offset) {
    const std::string& line = line_text(text);
    if (offset < 0 || offset >= line_length(line)) {
        return 0;
    }
    return g_utf8_get_char(g_utf8_offset_to_pointer(line.c_str(), offset));
}

// The words of a line are its runs of characters other than blanks, each
// with the blanks after it, as ATK counts words from their starts.
gchar* text_string_at(AtkText* text, gint offset, AtkTextGranularity granularity,
                      gint* start_offset, gint* end_offset) {
    const std::string& line = line_text(text);
    const gint length = line_length(line);
    const gint at = CLAMP(offset, 0, length);
    gint start = 0, end = length;
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
        start = at;
        end = std::min(at + 1, length);
    } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
        const auto blank = [&](gint i) { return g_unichar_isspace(text_character_at(text, i)); };
        const auto word_start = [&](gint i) { return !blank(i) && (i == 0 || blank(i - 1)); };
        start = at;
        while (start > 0 && !word_start(start)) {
            --start;
        }
        end = at + 1;
        while (end < length && !word_start(end)) {
            ++end;
        }
        end = std::min(end, length);
    }
    if (start_offset) {
        *start_offset = start;
    }
    if (end_offset) {
        *end_offset = end;
    }
    return line_slice(line, start, end);
}

gchar* text_at_offset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start_offset,
                      gint* end_offset) {
    AtkTextGranularity granularity = ATK_TEXT_GRANULARITY_LINE;
    if (boundary == ATK_TEXT_BOUNDARY_CHAR) {
        granularity = ATK_TEXT_GRANULARITY_CHAR;
    } else if (boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END) {
        granularity = ATK_TEXT_GRANULARITY_WORD;
    }
    return text_string_at(text, offset, granularity, start_offset, end_offset);
}

gint text_caret_offset(AtkText* text) {
    const shown& s = state->current;
    if (s.caret_line != node_of(text)->index) {
        return 0;
    }
    return std::clamp(s.caret_column, 0, text_character_count(text));
}

// The part of line `index` (`length` characters) that is selected: [first,
// second), empty when none is.
std::pair<gint, gint> selected_part(const shown& s, int index, gint length) {
    const bool nothing = s.selection_start_line == s.selection_stop_line &&
                         s.selection_start_column == s.selection_stop_column;
    if (nothing || index < s.selection_start_line || index > s.selection_stop_line) {
        return {0, 0};
    }
    const gint from = index == s.selection_start_line ? s.selection_start_column : 0;
    const gint to = index == s.selection_stop_line ? s.selection_stop_column : length;
    const gint first = std::clamp(from, 0, length);
    const gint second = std::clamp(to, 0, length);
    return first < second ? std::pair{first, second} : std::pair{0, 0};
}

gint text_n_selections(AtkText* text) {
    const auto [first, second] =
        selected_part(state->current, node_of(text)->index, text_character_count(text));
    return first < second ? 1 : 0;
}

gchar* text_selection(AtkText* text, gint n, gint* start_offset, gint* end_offset) {
    const auto [first, second] =
        selected_part(state->current, node_of(text)->index, text_character_count(text));
    if (n != 0 || first >= second) {
        *start_offset = 0;
        *end_offset = 0;
        return nullptr;
    }
    *start_offset = first;
    *end_offset = second;
    return line_slice(line_text(text), first, second);
}

AtkAttributeSet* text_run_attributes(AtkText* text, gint, gint* start_offset, gint* end_offset) {
    *start_offset = 0;
    *end_offset = text_character_count(text);
    return nullptr;
}

void text_character_extents(AtkText* text, gint offset, gint* x, gint* y, gint* width, gint* height,
                            AtkCoordType coords) {
    // Each character an equal share of the line's box: the module knows the
    // lines' boxes, not the glyphs'.
    const quillbox_access_rect box = box_in(node_of(text), coords);
    const gint length = std::max(text_character_count(text), 1);
    *x = box.x + box.width * CLAMP(offset, 0, length) / length;
    *y = box.y;
    *width = box.width / length;
    *height = box.height;
}

void line_text_init(AtkTextIface* iface) {
    iface->get_text = text_get_text;
    iface->get_character_count = text_character_count;
    iface->get_character_at_offset = text_character_at;
    iface->get_string_at_offset = text_string_at;
    iface->get_text_at_offset = text_at_offset;
    iface->get_caret_offset = text_caret_offset;
    iface->get_n_selections = text_n_selections;
    iface->get_selection = text_selection;
    iface->get_run_attributes = text_run_attributes;
    iface->get_character_extents = text_character_extents;
}

// --- The buttons' action ----------------------------------------------------------------

gint action_count(AtkAction*) {
    return 1;
}

const gchar* action_name(AtkAction*, gint i) {
    return i == 0 ? "click" : nullptr;
}

gboolean action_do(AtkAction* action, gint i) {
    if (i != 0) {
        return FALSE;
    }
    // The window does it on its own thread, as for its keys.
    state->on_action(state->action_context, node_of(action)->kind == kind_copy
                                                ? QUILLBOX_ACCESS_CLICK_COPY
                                                : QUILLBOX_ACCESS_CLICK_OK);
    return TRUE;
}

void button_action_init(AtkActionIface* iface) {
    iface->get_n_actions = action_count;
    iface->get_name = action_name;
    iface->get_localized_name = action_name;
    iface->do_action = action_do;
}

// --- ATK's toolkit hooks: the root, and event listeners as emission hooks ----------------

AtkObject* util_root() {
    return state->application;
}

const gchar* util_toolkit_name() {
    return "quillbox";
}

const gchar* util_toolkit_version() {
    return QUILLBOX_VERSION;
}

// `event_type` as the bridge names them: "Gtk:AtkObject:state-change" is
// the signal state-change of the type AtkObject.
guint util_add_listener(GSignalEmissionHook listener, const gchar* event_type) {
    gchar** parts = g_strsplit(event_type, ":", 3);
    guint id = 0;
    if (g_strv_length(parts) == 3) {
        const GType type = g_type_from_name(parts[1]);
        if (type != 0) {
            if (G_TYPE_IS_INTERFACE(type)) {
                g_type_default_interface_ref(type);
            } else {
                g_type_class_ref(type);
            }
            if (const guint signal = g_signal_lookup(parts[2], type)) {
                const gulong hook =
                    g_signal_add_emission_hook(signal, 0, listener, nullptr, nullptr);
                state->listeners.emplace_back(signal, hook);
                id = guint(state->listeners.size());
            }
        }
    }
    g_strfreev(parts);
    return id;
}

void util_remove_listener(guint id) {
    if (id == 0 || id > state->listeners.size()) {
        return;
    }
    auto& [signal, hook] = state->listeners[id - 1];
    if (hook != 0) {
        g_signal_remove_emission_hook(signal, hook);
        hook = 0;
    }
}

// --- Keeping the tree as the window is -----------------------------------------------------

AtkObject* make_node(GType type, int kind, int index, AtkRole role, AtkObject* parent,
                     const std::string& name) {
    AtkObject* object = ATK_OBJECT(g_object_new(type, nullptr));
    node_of(object)->kind = kind;
    node_of(object)->index = index;
    atk_object_set_role(object, role);
    if (parent) {
        atk_object_set_parent(object, parent);
    }
    atk_object_set_name(object, name.c_str());
    return object;
}

// Says what changed in the window's activation and focus since it last said
// so: first the focus leaving, then the window's activation, then the focus
// arriving, as a toolkit's windows do.
void announce() {
    const shown& s = state->current;
    AtkObject* was = state->announced_focus;
    AtkObject* now = focused_object();
    if (was && was != now) {
        atk_object_notify_state_change(was, ATK_STATE_FOCUSED, FALSE);
    }
    if (s.active != state->announced_active) {
        atk_object_notify_state_change(state->dialog, ATK_STATE_ACTIVE, s.active);
        g_signal_emit_by_name(state->dialog, s.active ? "activate" : "deactivate");
    }
    if (now && now != was) {
        atk_object_notify_state_change(now, ATK_STATE_FOCUSED, TRUE);
    }
    state->announced_active = s.active;
    state->announced_focus = now;
}

bool same_box(const quillbox_access_rect& a, const quillbox_access_rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

void take(shown next) {
    shown& s = state->current;
    if (next.caption != s.caption) {
        s.caption = next.caption;
        atk_object_set_name(state->dialog, s.caption.c_str());
    }
    s.line_height = next.line_height;
    s.text_area = next.text_area;
    const std::size_t common = std::min(s.lines.size(), next.lines.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (s.lines[i] == next.lines[i]) {
            continue;
        }
        AtkObject* line = state->lines[i];
        // The bridge reads what was deleted while it is still there.
        g_signal_emit_by_name(line, "text-changed::delete", 0, line_length(s.lines[i]));
        s.lines[i] = std::move(next.lines[i]);
        atk_object_set_name(line, s.lines[i].c_str());
        g_signal_emit_by_name(line, "text-changed::insert", 0, line_length(s.lines[i]));
    }
    while (s.lines.size() > next.lines.size()) {
        AtkObject* line = state->lines.back();
        state->lines.pop_back();
        s.lines.pop_back();
        g_signal_emit_by_name(state->dialog, "children-changed::remove", guint(s.lines.size()),
                              line);
        if (state->announced_focus == line) {
            state->announced_focus = nullptr; // the focus went with it
        }
        g_object_unref(line);
    }
    while (s.lines.size() < next.lines.size()) {
        const std::size_t i = s.lines.size();
        s.lines.push_back(std::move(next.lines[i]));
        AtkObject* line = make_node(qb_line_get_type(), kind_line, int(i), ATK_ROLE_LABEL,
                                    state->dialog, s.lines[i]);
        state->lines.push_back(line);
        g_signal_emit_by_name(state->dialog, "children-changed::add", guint(i), line);
    }
    if (next.copy_label != s.copy_label) {
        s.copy_label = next.copy_label;
        atk_object_set_name(state->copy, s.copy_label.c_str());
    }
    s.copy = next.copy;
    s.ok = next.ok;
    s.origin_known = next.origin_known;
    if (!same_box(next.window, s.window)) {
        s.window = next.window;
        AtkRectangle box{s.window.x, s.window.y, s.window.width, s.window.height};
        g_signal_emit_by_name(state->dialog, "bounds-changed", &box);
    }
    const bool caret_moved = next.caret_line != s.caret_line || next.caret_column != s.caret_column;
    s.line_tops = std::move(next.line_tops);
    // The lines whose selected part changes say so, after the change.
    std::vector<std::pair<gint, gint>> was_selected;
    for (std::size_t i = 0; i < state->lines.size(); ++i) {
        was_selected.push_back(selected_part(s, int(i), line_length(s.lines[i])));
    }
    s.selection_start_line = next.selection_start_line;
    s.selection_start_column = next.selection_start_column;
    s.selection_stop_line = next.selection_stop_line;
    s.selection_stop_column = next.selection_stop_column;
    std::vector<AtkObject*> selection_changed;
    for (std::size_t i = 0; i < state->lines.size(); ++i) {
        if (selected_part(s, int(i), line_length(s.lines[i])) != was_selected[i]) {
            selection_changed.push_back(state->lines[i]);
        }
    }
    s.focus = next.focus;
    s.active = next.active;
    s.caret_line = next.caret_line;
    s.caret_column = next.caret_column;
    if (!state->settled) {
        return;
    }
    announce();
    for (AtkObject* line : selection_changed) {
        g_signal_emit_by_name(line, "text-selection-changed");
    }
    // After the focus: a screen reader follows the caret of what has it.
    AtkObject* focused = focused_object();
    if (caret_moved && focused && s.focus == QUILLBOX_ACCESS_FOCUS_TEXT) {
        g_signal_emit_by_name(focused, "text-caret-moved", text_caret_offset(ATK_TEXT(focused)));
    }
}

gboolean take_pending(gpointer) {
    std::optional<shown> next;
    {
        const std::lock_guard hold(state->lock);
        next = std::move(state->pending);
        state->pending.reset();
        state->apply_scheduled = false;
    }
    if (next) {
        take(std::move(*next));
    }
    return G_SOURCE_REMOVE;
}

gboolean settle(gpointer) {
    state->settled = true;
    announce();
    return G_SOURCE_REMOVE;
}

void in_context(GSourceFunc function, guint delay_ms) {
    GSource* source = delay_ms ? g_timeout_source_new(delay_ms) : g_idle_source_new();
    g_source_set_callback(source, function, nullptr, nullptr);
    g_source_attach(source, state->context);
    g_source_unref(source);
}

void report_start(bool ok) {
    const std::lock_guard hold(state->lock);
    state->start_result = ok;
    state->started.notify_all();
}

void run_bridge() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    state->application = make_node(qb_node_get_type(), kind_application, 0, ATK_ROLE_APPLICATION,
                                   nullptr, "quillbox");
    state->dialog = make_node(qb_dialog_get_type(), kind_dialog, 0, ATK_ROLE_DIALOG,
                              state->application, state->current.caption);
    state->copy = make_node(qb_button_get_type(), kind_copy, 0, ATK_ROLE_PUSH_BUTTON, state->dialog,
                            state->current.copy_label);
    state->ok =
        make_node(qb_button_get_type(), kind_ok, 0, ATK_ROLE_PUSH_BUTTON, state->dialog, "OK");
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = util_root;
    util->get_toolkit_name = util_toolkit_name;
    util->get_toolkit_version = util_toolkit_version;
    util->add_global_event_listener = util_add_listener;
    util->remove_global_event_listener = util_remove_listener;
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        report_start(false);
        return;
    }
    atk_bridge_set_event_context(context);
    {
        const std::lock_guard hold(state->lock);
        state->context = context;
    }
    in_context(take_pending, 0);
    in_context(settle, settle_ms);
    report_start(true);
    // Runs until the process ends; the bridge is not taken down before
    // (on a context of its own, its cleanup complains).
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    g_main_loop_run(loop);
}

// The text as UTF-8, which D-Bus insists on (libdbus ends a program that
// sends it anything else), where the message may hold any bytes: a
// character's bytes that do not make one (a lead byte with the continuation
// bytes after it) become one U+FFFD, so each character the window counts is
// one here too.
std::string as_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = at + 1;
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xc0) == 0x80) {
            ++end;
        }
        const std::string_view character = bytes.substr(at, end - at);
        if (g_utf8_validate(character.data(), gssize(character.size()), nullptr)) {
            text += character;
        } else {
            text += "\xef\xbf\xbd";
        }
        at = end;
    }
    return text;
}

std::vector<std::string> lines_of(const char* text) {
    std::vector<std::string> lines;
    std::string_view rest = text ? text : "";
    while (true) {
        const std::size_t end = rest.find('\n');
        lines.push_back(as_utf8(rest.substr(0, end)));
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return lines;
}

void publish(const quillbox_access_snapshot* snapshot) {
    if (!state || !snapshot) {
        return;
    }
    shown next;
    next.caption = as_utf8(snapshot->caption ? snapshot->caption : "");
    next.lines = lines_of(snapshot->text);
    next.copy_label = as_utf8(snapshot->copy_label ? snapshot->copy_label : "");
    next.window = snapshot->window;
    next.origin_known = snapshot->origin_known;
    next.text_area = snapshot->text_area;
    next.line_height = snapshot->line_height;
    next.copy = snapshot->copy_button;
    next.ok = snapshot->ok_button;
    next.focus = snapshot->focus;
    next.active = snapshot->active != 0;
    next.caret_line = snapshot->caret_line;
    next.caret_column = snapshot->caret_column;
    if (snapshot->line_tops && snapshot->line_count > 0) {
        next.line_tops.assign(snapshot->line_tops, snapshot->line_tops + snapshot->line_count);
    }
    next.selection_start_line = snapshot->selection_start_line;
    next.selection_start_column = snapshot->selection_start_column;
    next.selection_stop_line = snapshot->selection_stop_line;
    next.selection_stop_column = snapshot->selection_stop_column;
    const std::lock_guard hold(state->lock);
    state->pending = std::move(next);
    if (state->context && !state->apply_scheduled) {
        state->apply_scheduled = true;
        in_context(take_pending, 0);
    }
}

int start(quillbox_access_action_fn on_action, void* context) {
    if (state || !on_action) {
        return -1;
    }
    state = new module_state;
    state->on_action = on_action;
    state->action_context = context;
    std::thread(run_bridge).detach();
    std::unique_lock hold(state->lock);
    state->started.wait(hold, [] { return state->start_result.has_value(); });
    return *state->start_result ? 0 : -1;
}

constexpr quillbox_access_module module = {QUILLBOX_ACCESS_VERSION, start, publish};

} // namespace

extern "C" __attribute__((visibility("default"))) const quillbox_access_module*
quillbox_access_entry(void) {
    return &module;
}
