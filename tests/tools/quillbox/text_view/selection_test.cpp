// Selecting in the text view: keys, the pointer, copying, live updates.
#include "text_fixtures.h"
#include "text_view/selection.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace about::quillbox {
namespace {

using testing::full_report;
using testing::test_page;

TEST(QuillboxSelection, CopyTakesTheSelectionOrElseTheWholeMessage) {
    const std::string report = full_report();
    EXPECT_EQ(copied_text(report, {}), report);
    EXPECT_EQ(copied_text(report, {7, 7}), report);
    EXPECT_EQ(copied_text(report, {0, 24}), "OS DEVICE NAME: testbox\n");
    // Backwards as forwards.
    EXPECT_EQ(copied_text(report, {24, 16}), "testbox\n");
    // Ctrl+A: the message byte for byte, final line feed and all.
    const text_page page = test_page(report);
    EXPECT_EQ(copied_text(report, select_all(page)), report);
    // Ends past the text are held to it.
    EXPECT_EQ(selected_text("abc", {1, 99}), "bc");
}

TEST(QuillboxSelection, CaretKeysMoveAndShiftExtends) {
    // Lines: "AB: xyz" (0 to 7), "CD EF: 1" (8 to 16), "pl\xc3\xa9in" (17 to 23).
    const text_page page = test_page("AB: xyz\nCD EF: 1\npl\xc3\xa9in\n");
    ASSERT_EQ(page.value_x, 72);
    const struct {
        text_selection from;
        caret_move move;
        bool extend;
        text_selection to;
        const char* why;
    } cases[] = {
        {{0, 0}, caret_move::line_end, true, {0, 7}, "Shift+End: the first line, no feed"},
        {{3, 3}, caret_move::line_start, false, {0, 0}, "Home"},
        {{0, 0}, caret_move::right, false, {1, 1}, "Right"},
        {{7, 7}, caret_move::right, true, {7, 8}, "Shift+Right over the line feed"},
        {{8, 8}, caret_move::left, false, {7, 7}, "Left back over it"},
        {{21, 21}, caret_move::left, false, {19, 19}, "Left over a two-byte character"},
        {{19, 19}, caret_move::right, true, {19, 21}, "Shift+Right over it"},
        {{2, 6}, caret_move::left, false, {2, 2}, "Left collapses to the start"},
        {{6, 2}, caret_move::right, false, {6, 6}, "Right collapses to the end"},
        {{4, 6}, caret_move::line_end, false, {7, 7}, "End from the caret"},
        // The value's start (72) is the value's start below too.
        {{4, 4}, caret_move::down, false, {15, 15}, "Down from a value to a value"},
        {{15, 15}, caret_move::up, true, {15, 4}, "Shift+Up"},
        {{1, 1}, caret_move::up, true, {1, 0}, "Up from the first line: the start"},
        {{18, 18}, caret_move::down, true, {18, 23}, "Down from the last line: its end"},
        {{5, 5}, caret_move::text_end, true, {5, 24}, "Ctrl+Shift+End: the final feed too"},
        {{24, 24}, caret_move::right, false, {24, 24}, "Right at the end stays"},
        {{0, 0}, caret_move::left, false, {0, 0}, "Left at the start stays"},
        {{12, 12}, caret_move::text_start, false, {0, 0}, "Ctrl+Home"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(move_caret(page, c.from, c.move, c.extend), c.to) << c.why;
    }
}

TEST(QuillboxSelection, PageKeysMoveByLines) {
    // The report: 18 lines; the caret at the start of a value on line 2.
    const text_page page = test_page(full_report());
    const std::size_t value2 = page.view.lines[2].value_begin();
    const struct {
        int lines;
        bool extend;
        text_selection to;
        const char* why;
    } cases[] = {
        {5,
         false,
         {page.view.lines[7].value_begin(), page.view.lines[7].value_begin()},
         "down five, at the value column"},
        {-1, true, {value2, page.view.lines[1].value_begin()}, "up one, extending"},
        {0,
         false,
         {page.view.lines[3].value_begin(), page.view.lines[3].value_begin()},
         "at least one line"},
        {-5, false, {0, 0}, "past the first line: the start"},
        {40, true, {value2, page.message.size()}, "past the last: the end, the feed too"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(move_caret_lines(page, {value2, value2}, c.lines, c.extend), c.to) << c.why;
    }
}

TEST(QuillboxSelection, APressPlacesTheCaretAndADragExtendsIt) {
    text_selection selection = press_at({}, 5, false);
    EXPECT_EQ(selection, (text_selection{5, 5}));
    selection = drag_to(selection, 9);
    selection = drag_to(selection, 2);
    EXPECT_EQ(selection, (text_selection{5, 2}));
    EXPECT_EQ(press_at(selection, 11, true), (text_selection{5, 11}));
    EXPECT_EQ(press_at(selection, 11, false), (text_selection{11, 11}));
}

TEST(QuillboxSelection, ASelectionKeepsItsPlacesAcrossALiveUpdate) {
    const text_page before = test_page(full_report("1.50 GB", "14.50 GB"));
    const text_page after = test_page(full_report("998.75 MB", "15 GB"));
    const auto line = [](const text_page& page, std::size_t index) {
        const message_line& l = page.view.lines[index];
        return std::pair{l.begin, l.end()};
    };
    const auto [used_begin, used_end] = line(before, 10);
    const auto [free_begin, free_end] = line(before, 11);
    const std::size_t used_value = before.view.lines[10].value_begin();
    const struct {
        text_selection selection;
        std::string copied;
        const char* why;
    } cases[] = {
        {{used_begin, used_end}, "RANDOM-ACCESS MEMORY USED: 998.75 MB", "a whole line"},
        {{used_begin, free_begin}, "RANDOM-ACCESS MEMORY USED: 998.75 MB\n", "a line and its feed"},
        {{used_value, used_end}, "998.75 MB", "a value"},
        {{used_value + 1, used_value + 3}, "98", "inside a value, by column"},
        // The value's sixth byte, "G" before, is "5" now.
        {{free_end, used_value + 5},
         "5 MB\nRANDOM-ACCESS MEMORY FREE: 15 GB",
         "backwards, over two lines"},
        {{free_begin + 4, free_begin + 9}, "OM-AC", "in a label"},
        {{0, before.message.size()}, after.message, "everything"},
        {{free_end, free_end}, "", "nothing: the caret alone"},
    };
    for (const auto& c : cases) {
        const text_selection carried = carry_selection(before, after, c.selection);
        EXPECT_EQ(selected_text(after.message, carried), c.copied) << c.why;
    }
    // Where the caret stays.
    EXPECT_EQ(carry_selection(before, after, {free_end, free_end}).caret, line(after, 11).second);
}

TEST(QuillboxSelection, ACarriedSelectionIsAlwaysAPieceOfTheNewText) {
    // Fewer lines, shorter and longer ones, characters of several bytes.
    const text_page before =
        test_page("A: \xc3\xa9\xc3\xa9\xc3\xa9\nB: xx\nC: long value\nplain\n");
    const text_page afters[] = {
        test_page("A: \xe2\x82\xac\nB: xxxxxxxx\n"),
        test_page("A: 1\n"),
        test_page(""),
        test_page("no labels at all\nnone\nhere\nor here\nmore lines\n"),
    };
    for (const text_page& after : afters) {
        for (std::size_t a = 0; a <= before.message.size(); a = next_boundary(before.message, a)) {
            for (std::size_t b = 0; b <= before.message.size();
                 b = next_boundary(before.message, b)) {
                const text_selection carried = carry_selection(before, after, {a, b});
                for (const std::size_t end : {carried.anchor, carried.caret}) {
                    ASSERT_LE(end, after.message.size());
                    ASSERT_TRUE(end == after.message.size() ||
                                (static_cast<unsigned char>(after.message[end]) & 0xc0) != 0x80)
                        << "an end inside a character: " << end;
                }
                if (b == before.message.size()) {
                    break;
                }
            }
            if (a == before.message.size()) {
                break;
            }
        }
    }
}

TEST(QuillboxSelection, UpAndDownKeepTheirColumnThroughShortLines) {
    // Values begin at 72 (the widest label, "CD EF:", is 60 wide, then the
    // 12 px gap); the caret starts in the first value's sixth character, at
    // x 122.
    const text_page page = test_page("AB: xyzxyz\nshort\nCD EF: 1234567\n\n"
                                     "a plain line longer than all\nEF: 12\nGH: 123456789\n");
    ASSERT_EQ(page.value_x, 72);
    const auto& lines = page.view.lines;
    const std::size_t start = lines[0].value_begin() + 5;
    // A run of presses as the view makes it: each aims at the goal, which
    // then holds where the caret went.
    const auto run = [&](std::initializer_list<int> steps) {
        text_selection selection{start, start};
        caret_goal goal;
        std::vector<std::size_t> carets;
        for (const int step : steps) {
            const float x = goal_x(page, goal, selection);
            selection = step == 1 || step == -1
                            ? move_caret(page, selection,
                                         step < 0 ? caret_move::up : caret_move::down, false, x)
                            : move_caret_lines(page, selection, step, false, x);
            goal = {selection.caret, x};
            carets.push_back(selection.caret);
        }
        return carets;
    };
    const std::vector<std::size_t> down = run({1, 1, 1, 1, 1, 1});
    const std::vector<std::size_t> want_down = {
        lines[1].end(),             // "short" ends left of 122
        lines[2].value_begin() + 5, // back in the value column: "1234567"'s sixth
        lines[3].begin,             // an empty line
        lines[4].begin + 12,        // a plain line: x 120 is its twelfth character
        lines[5].end(),             // "12" ends left of it
        lines[6].value_begin() + 5, // and the value column again
    };
    EXPECT_EQ(down, want_down);
    // Up goes back the same way; Page Down over two lines at once too.
    EXPECT_EQ(run({1, 1, -1, -1}).back(), start);
    EXPECT_EQ(run({2, 2, 2}),
              (std::vector<std::size_t>{lines[2].value_begin() + 5, lines[4].begin + 12,
                                        lines[6].value_begin() + 5}));
    // Without a goal each move starts from where the caret is: the end of
    // "short" is x 50, in the label column below.
    const text_selection twice = move_caret(
        page, move_caret(page, {start, start}, caret_move::down, false), caret_move::down, false);
    EXPECT_EQ(twice.caret, lines[2].begin + 5);
    // The goal holds only while the caret stays where it left it.
    const caret_goal goal{lines[1].end(), 122};
    EXPECT_EQ(goal_x(page, goal, {lines[1].end(), lines[1].end()}), 122);
    EXPECT_EQ(goal_x(page, goal, {lines[1].begin, lines[1].begin}), 0);
    EXPECT_EQ(goal_x(page, goal, {lines[0].begin, lines[1].end()}), 122) << "Shift+Down too";
}

} // namespace
} // namespace about::quillbox
