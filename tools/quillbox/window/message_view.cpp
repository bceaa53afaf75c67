#include "window/message_view.h"

#include "imgui_sdl/imgui_compat.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace about::quillbox {
namespace {

ImFont* dialog_font() {
    return ImGui::GetIO().Fonts->Fonts[0];
}

float font_size(ImFont* font) {
    return imgui_compat::font_size(*font);
}

ImVec4 colour(const rgb& c) {
    return {c[0], c[1], c[2], 1.0f};
}

ImU32 packed(const ImVec4& c) {
    return ImGui::ColorConvertFloat4ToU32(c);
}

// The padding between the area's edge and the text.
ImVec2 padding() {
    return ImGui::GetStyle().FramePadding;
}

// Draws the bytes [from, to) of the message at `x` of the line at `y`, split
// where the selection begins and ends, each piece in its colour.
void draw_run(ImDrawList* list, const message_view& view, const message_look& look, ImVec2 origin,
              float y, std::size_t from, std::size_t to, const ImVec4& normal) {
    const std::string& text = view.page.message;
    const std::size_t cuts[] = {from, std::clamp(view.selection.start(), from, to),
                                std::clamp(view.selection.stop(), from, to), to};
    ImFont* font = dialog_font();
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
        if (cuts[i] >= cuts[i + 1]) {
            continue;
        }
        const bool selected = i == 1;
        const float x = offset_x(view.page, cuts[i]);
        list->AddText(font, font_size(font), {origin.x + x, origin.y + y},
                      packed(selected ? look.selected_text : normal), text.data() + cuts[i],
                      text.data() + cuts[i + 1]);
    }
}

void draw_line(ImDrawList* list, const message_view& view, const message_look& look, ImVec2 origin,
               std::size_t index) {
    const text_page& page = view.page;
    const message_line& line = page.view.lines[index];
    const float y = page.places[index].y;
    // The selection's band first, the text over it; a selected line feed
    // shows as a little more band after the line.
    if (!view.selection.empty() && view.selection.start() <= line.end() &&
        view.selection.stop() > line.begin) {
        // A line selected from its start on shows its band from the left edge,
        // so that the lines of a selection join up under the labels.
        const float left = view.selection.start() <= line.begin
                               ? 0.0f
                               : offset_x(page, std::max(view.selection.start(), line.begin));
        float right = offset_x(page, std::min(view.selection.stop(), line.end()));
        if (view.selection.stop() > line.end() && line.end() < page.message.size()) {
            right += page.metrics.feed_width;
        }
        list->AddRectFilled({origin.x + left, origin.y + y},
                            {origin.x + right, origin.y + y + page.metrics.line_height},
                            packed(look.selection));
    }
    if (line.labelled()) {
        // The label with its colon; the space after it is the column gap.
        draw_run(list, view, look, origin, y, line.begin, line.begin + line.label_length + 1,
                 look.label);
        draw_run(list, view, look, origin, y, line.value_begin(), line.end(), look.message);
    } else {
        draw_run(list, view, look, origin, y, line.begin, line.end(), look.message);
    }
}

// Scrolls the region so that the caret is in sight.
void reveal(const message_view& view, ImVec2 room) {
    const float x = offset_x(view.page, view.selection.caret) + padding().x;
    const float y = view.page.places[line_of(view.page, view.selection.caret)].y + padding().y;
    const float height = view.page.metrics.line_height;
    const float margin = text_width("M") * 2;
    if (x - margin < ImGui::GetScrollX()) {
        ImGui::SetScrollX(std::max(0.0f, x - margin));
    } else if (x + margin > ImGui::GetScrollX() + room.x) {
        ImGui::SetScrollX(x + margin - room.x);
    }
    if (y - padding().y < ImGui::GetScrollY()) {
        ImGui::SetScrollY(std::max(0.0f, y - padding().y));
    } else if (y + height + padding().y > ImGui::GetScrollY() + room.y) {
        ImGui::SetScrollY(y + height + padding().y - room.y);
    }
}

} // namespace

// Each label ends where its value begins: the eye goes from one to the other
// without crossing a gap as wide as the longest label (where the view is wide
// enough: see fitting_alignment).
constexpr label_alignment preferred_alignment = label_alignment::right;

message_look message_look_of(const dialog_palette& palette) {
    return {colour(palette.area),      colour(palette.message),       colour(palette.label),
            colour(palette.selection), colour(palette.selected_text), colour(palette.ring)};
}

float text_width(std::string_view text) {
    ImFont* font = dialog_font();
    return font->CalcTextSizeA(font_size(font), FLT_MAX, 0, text.data(), text.data() + text.size())
        .x;
}

view_metrics message_metrics() {
    view_metrics metrics;
    metrics.line_height = font_size(dialog_font());
    // Half a line between groups; an em and a half between the columns.
    metrics.group_gap = std::round(metrics.line_height * 0.5f);
    metrics.column_gap = std::round(text_width("M") * 1.5f);
    metrics.feed_width = text_width(" ");
    metrics.alignment = preferred_alignment;
    return metrics;
}

message_view make_message_view(std::string message) {
    message_view view;
    view.page = lay_out_page(std::move(message), text_width, message_metrics());
    return view;
}

void update_message(message_view& view, std::string message) {
    const text_selection before = view.selection;
    view_metrics metrics = message_metrics();
    metrics.alignment = view.page.metrics.alignment; // as the last draw found it fits
    text_page page = lay_out_page(std::move(message), text_width, metrics);
    view.selection = carry_selection(view.page, page, view.selection);
    // A drag by words or lines goes on from the same first one; Up and Down
    // keep aiming at the same x.
    view.grab.first = carry_selection(view.page, page, view.grab.first);
    view.goal.caret = view.goal.caret == before.caret ? view.selection.caret : std::size_t(-1);
    view.page = std::move(page);
}

ImVec2 message_content_size(const message_view& view) {
    return {view.page.width + 2 * padding().x, view.page.height + 2 * padding().y};
}

bool draw_message_view(message_view& view, const message_look& look, ImVec2 size, bool focused) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, look.area);
    ImGui::BeginChild("##message_area", size, false, ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::PopStyleColor();
    const ImVec2 room = ImGui::GetContentRegionAvail();
    view.room_height = room.y;
    const label_alignment alignment =
        fitting_alignment(view.page, room.x - 2 * padding().x, preferred_alignment);
    if (alignment != view.page.metrics.alignment) {
        // The same message, so the selection's offsets still hold.
        view_metrics metrics = view.page.metrics;
        metrics.alignment = alignment;
        measure_text measure = view.page.measure;
        view.page = lay_out_page(std::move(view.page.message), std::move(measure), metrics);
    }
    const ImVec2 content = message_content_size(view);
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const ImVec2 origin{corner.x + padding().x, corner.y + padding().y};
    view.text_origin = origin;
    // One item over all of the text: the pointer's presses and drags (the
    // scroll bars, drawn before it, keep theirs).
    ImGui::InvisibleButton("##text", {std::max(content.x, room.x), std::max(content.y, room.y)});
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const ImVec2 point{mouse.x - origin.x, mouse.y - origin.y};
    const bool pressed = ImGui::IsItemActivated();
    if (pressed) {
        // Two clicks in the double-click time take a word, three a line;
        // with Shift a press extends by characters, however many.
        const int clicks = ImGui::GetMouseClickedCount(ImGuiMouseButton_Left);
        const bool shift = ImGui::GetIO().KeyShift;
        view.goal = {};
        view.grab = grab_at(view.page, point.x, point.y, shift ? 1 : clicks);
        view.selection = view.grab.unit == select_unit::character
                             ? press_at(view.selection, view.grab.first.caret, shift)
                             : view.grab.first;
    } else if (ImGui::IsItemActive()) {
        view.selection = view.grab.unit == select_unit::character
                             ? drag_to(view.selection, hit_test(view.page, point.x, point.y))
                             : drag_grab(view.page, view.grab, point.x, point.y);
        // Past an edge, the text scrolls along.
        const ImVec2 top_left = ImGui::GetWindowPos();
        const ImVec2 bottom_right{top_left.x + room.x, top_left.y + room.y};
        const float step = view.page.metrics.line_height;
        if (mouse.y > bottom_right.y) {
            ImGui::SetScrollY(ImGui::GetScrollY() + step);
        } else if (mouse.y < top_left.y) {
            ImGui::SetScrollY(ImGui::GetScrollY() - step);
        }
        if (mouse.x > bottom_right.x) {
            ImGui::SetScrollX(ImGui::GetScrollX() + step);
        } else if (mouse.x < top_left.x) {
            ImGui::SetScrollX(ImGui::GetScrollX() - step);
        }
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    }
    if (view.reveal_caret) {
        reveal(view, room);
        view.reveal_caret = false;
    }
    // The lines in sight, each drawn by itself.
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float top = ImGui::GetScrollY() - padding().y;
    const auto [first, last] = visible_lines(view.page, top, top + room.y);
    for (std::size_t i = first; i < last; ++i) {
        draw_line(list, view, look, origin, i);
    }
    if (focused && view.selection.empty()) {
        const std::size_t caret = view.selection.caret;
        const float x = std::round(origin.x + offset_x(view.page, caret));
        const float y = origin.y + view.page.places[line_of(view.page, caret)].y;
        list->AddLine({x, y}, {x, y + view.page.metrics.line_height}, packed(look.message),
                      std::max(1.0f, std::round(view.page.metrics.line_height / 16)));
    }
    ImGui::EndChild();
    return pressed;
}

bool take_caret_keys(message_view& view) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool ctrl = io.KeyCtrl;
    const struct {
        ImGuiKey key;
        caret_move move;
    } moves[] = {
        {ImGuiKey_LeftArrow, caret_move::left},
        {ImGuiKey_RightArrow, caret_move::right},
        {ImGuiKey_UpArrow, caret_move::up},
        {ImGuiKey_DownArrow, caret_move::down},
        {ImGuiKey_Home, ctrl ? caret_move::text_start : caret_move::line_start},
        {ImGuiKey_End, ctrl ? caret_move::text_end : caret_move::line_end},
    };
    bool moved = false;
    // Up, Down and the page keys aim at one x through a run of them.
    const auto aim = [&] { return goal_x(view.page, view.goal, view.selection); };
    const auto aimed = [&](float x) { view.goal = {view.selection.caret, x}; };
    for (const auto& [key, move] : moves) {
        if (imgui_compat::key_pressed(key)) {
            const bool vertical = move == caret_move::up || move == caret_move::down;
            const float x = aim();
            view.selection = move_caret(view.page, view.selection, move, io.KeyShift, x);
            view.goal = {};
            if (vertical) {
                aimed(x);
            }
            moved = true;
        }
    }
    const int page_lines = std::max(1, int(view.room_height / view.page.metrics.line_height) - 1);
    for (const auto& [key, lines] :
         {std::pair{ImGuiKey_PageUp, -page_lines}, std::pair{ImGuiKey_PageDown, page_lines}}) {
        if (imgui_compat::key_pressed(key)) {
            const float x = aim();
            view.selection = move_caret_lines(view.page, view.selection, lines, io.KeyShift, x);
            aimed(x);
            moved = true;
        }
    }
    view.reveal_caret |= moved;
    return moved;
}

void draw_focus_ring(ImVec2 min, ImVec2 max, const message_look& look) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = std::max(2.0f, std::round(style.FramePadding.y / 3));
    const float gap = width;
    ImGui::GetWindowDrawList()->AddRect({min.x - gap, min.y - gap}, {max.x + gap, max.y + gap},
                                        packed(look.ring), style.FrameRounding + gap, 0, width);
}

} // namespace about::quillbox
