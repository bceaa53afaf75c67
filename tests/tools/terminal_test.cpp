// Layout of the in-place terminal display.
#include "terminal.h"

#include <gtest/gtest.h>

namespace about::quillbox {
namespace {

TEST(QuillboxTerminal, RowsCountWrappedLinesAndCharactersNotBytes) {
    // Exactly fills a row of 80 columns: its line feed adds no second row, but one more character
    // does.
    const std::string eighty(80, 'x');
    std::string wide_letters;
    for (int i = 0; i < 80; ++i)
        wide_letters += "\xc3\xa9"; // é: two bytes, one column
    const struct {
        std::string text;
        int columns;
        // A tab fills all 8 columns, so the x after it wraps to row 2. Text after the last line
        // feed counts as a row too.
        std::size_t rows;
    } cases[] = {
        {"", 80, 0},
        {"a\n", 80, 1},
        {"\n\n", 80, 2},
        {eighty + "\n", 80, 1},
        {eighty + "y\n", 80, 2},
        {wide_letters + "\n", 80, 1},
        {"\tx\n", 8, 2},
        {"a\nb", 80, 2},
        {"abc\n", 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminal_rows(c.text, c.columns), c.rows) << c.text << " @" << c.columns;
}

TEST(QuillboxTerminal, FormEndsInALineFeedAndDefusesControlBytes) {
    // Escape, carriage return and DEL each become one '?', leaving "[2J" as plain text; tabs and
    // UTF-8 bytes pass through. Empty text gains no line feed.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a\n", "a\n"},
        {"a", "a\n"},
        {"a\x1b[2Jb\n", "a?[2Jb\n"},
        {"x\ty\r\n", "x\ty?\n"},
        {"del\x7f\n", "del?\n"},
        {"\xc3\xa9\n", "\xc3\xa9\n"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(terminal_form(in), want);
}

} // namespace
} // namespace about::quillbox
