// The in-place terminal display: what it draws, and how it redraws.
#include "terminal/terminal.h"

#include <clocale>
#include <gtest/gtest.h>

namespace about::quillbox {
namespace {

using frame_t = std::vector<std::string>;

std::string numbered_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    return text;
}

std::size_t characters(const std::string& row) {
    std::size_t n = 0;
    for (const char c : row) {
        n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }
    return n;
}

TEST(QuillboxTerminal, FormEndsInALineFeedAndDefusesControlCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a\n", "a\n"},
        {"a", "a\n"},
        {"a\x1b[2Jb\n", "a?[2Jb\n"},
        {"x\ty\r\n", "x\ty?\n"},
        {"del\x7f\n", "del?\n"},
        // C1 controls: CSI and NEL in UTF-8, and CSI as a raw byte.
        {"a\xc2\x9b"
         "31mb\n",
         "a?31mb\n"},
        {"\xc2\x85\n", "?\n"},
        {"raw\x9b"
         "2J\n",
         "raw?2J\n"},
        // Printable characters whose bytes fall in the same range stay.
        {"\xc3\xa9\n", "\xc3\xa9\n"},
        {"\xc2\xa0\n", "\xc2\xa0\n"},
        {"\xe2\x82\xac 5\n", "\xe2\x82\xac 5\n"},
        // Bytes outside any character, a C1 byte among them.
        {"\xe2\x82\n", "??\n"},
        {"\xff\xa9\n", "??\n"},
        {"\xc0\x80\n", "??\n"},
        // Longer forms than needed (of ESC and CSI here), UTF-16 surrogates
        // and numbers past U+10FFFF are not characters either: a lax decoder
        // would act on them.
        {"\xe0\x80\x9b[2J\n", "???[2J\n"},
        {"\xe0\x82\x9b"
         "31m\n",
         "???31m\n"},
        {"\xf0\x80\x80\x9b\n", "????\n"},
        {"\xed\xa0\x80\n", "???\n"},
        {"\xf4\x90\x80\x80\n", "????\n"},
        // The first and last characters of each length stay.
        {"\xe0\xa0\x80\xed\x9f\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\n",
         "\xe0\xa0\x80\xed\x9f\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\n"},
    };
    for (const auto& [in, want] : cases) {
        EXPECT_EQ(terminal_form(in), want) << in;
    }
}

TEST(QuillboxTerminal, FrameWrapsLongLinesAndEndsWithTheHint) {
    const std::string hint = "(live values; Enter or q closes)";
    const std::string e4 = "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"; // four é: 8 bytes, 4 columns
    const struct {
        std::string text;
        int columns, rows;
        frame_t frame;
    } cases[] = {
        {"a\nb\n", 80, 24, {"a", "b", hint}},
        {"a\n\nb", 80, 24, {"a", "", "b", hint}},
        {"", 80, 24, {hint}},
        {std::string(50, 'x') + "\n", 40, 24, {std::string(40, 'x'), std::string(10, 'x'), hint}},
        {e4 + e4 + "\n", 40, 24, {e4 + e4, hint}},
        {e4 + e4 + "z\n", 4 * 2, 24, {e4 + e4, "z", "(live v"}},
        {"\tx\n", 80, 24, {"        x", hint}},
        {"a\x1b[Hb\n", 80, 24, {"a?[Hb", hint}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(live_frame(c.text, c.columns, c.rows), c.frame) << c.text << " @" << c.columns;
    }
}

// Under a UTF-8 locale, as quillbox sets it from the environment.
class utf8_locale {
  public:
    utf8_locale() : saved_(std::setlocale(LC_CTYPE, nullptr)) {
        ok_ = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    }
    ~utf8_locale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    bool ok() const { return ok_; }

  private:
    std::string saved_;
    bool ok_ = false;
};

TEST(QuillboxTerminal, FrameCountsTheColumnsTheTerminalGivesEachCharacter) {
    const utf8_locale locale;
    if (!locale.ok()) {
        GTEST_SKIP() << "no C.UTF-8 locale";
    }
    const std::string zh = "\xe4\xb8\xad\xe6\x96\x87"; // two characters, two columns each
    const std::string e = "e\xcc\x81";                 // e and a combining acute: one column
    const struct {
        const char* why;
        std::string text;
        int columns, rows;
        frame_t frame;
    } cases[] = {
        {"wide characters fill a row by columns",
         zh + zh + zh + "\n",
         8,
         24,
         {zh + zh, zh, "(live v"}},
        {"a wide character that would cross the edge starts the next row",
         zh + zh + "\n",
         5,
         24,
         {zh, zh, "(liv"}},
        {"a combining accent takes no column of its own",
         e + e + e + e + e + "\n",
         4,
         24,
         {e + e + e + e, e, "(li"}},
        {"the rows a wide line needs count towards the height",
         zh + zh + zh + "\nnext\n",
         4,
         4,
         {zh, zh, zh, "(1 "}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(live_frame(c.text, c.columns, c.rows), c.frame) << c.why;
    }
    EXPECT_EQ(frame_rows({zh + zh + zh}, 4), 3u);
    EXPECT_EQ(redraw_bytes({zh, "h"}, 0, 4), "\r" + zh + "\r\nh\x1b[J")
        << "a row that fills the terminal needs no clearing";
}

TEST(QuillboxTerminal, FrameShowsWholeLinesThatFitAndCountsTheRest) {
    // 16 lines (a machine with swap) on tmux's 80x14.
    const frame_t frame = live_frame(numbered_lines(16), 80, 14);
    ASSERT_EQ(frame.size(), 14u);
    EXPECT_EQ(frame[0], "line 1");
    EXPECT_EQ(frame[12], "line 13");
    EXPECT_EQ(frame[13], "(3 lines do not fit; live values; Enter or q closes)");

    EXPECT_EQ(live_frame(numbered_lines(3), 80, 3).back(),
              "(1 line does not fit; live values; Enter or q closes)");
    // A wrapped line that would not fit whole is left out whole.
    EXPECT_EQ(live_frame("short\n" + std::string(100, 'w') + "\nlast\n", 60, 3),
              (frame_t{"short", "(2 lines do not fit; live values; Enter or q closes)"}));
    EXPECT_EQ(live_frame(numbered_lines(2), 80, 1),
              frame_t{"(2 lines do not fit; live values; Enter or q closes)"});
}

TEST(QuillboxTerminal, FrameNeverOutgrowsTheTerminal) {
    const std::string text = numbered_lines(12) + std::string(130, 'q') + "\n\tend\n";
    for (int columns : {2, 3, 9, 20, 80, 200}) {
        for (int rows : {1, 2, 5, 14, 40}) {
            const auto frame = live_frame(text, columns, rows);
            ASSERT_FALSE(frame.empty());
            EXPECT_LE(frame.size(), std::size_t(rows)) << columns << "x" << rows;
            for (const auto& row : frame) {
                EXPECT_LE(characters(row), std::size_t(columns)) << row;
            }
            // The last row stops short of the edge, where the cursor would
            // wait to wrap.
            EXPECT_LT(characters(frame.back()), std::size_t(columns));
        }
    }
}

TEST(QuillboxTerminal, RedrawRewritesInPlaceFromTheFirstRow) {
    // The first frame starts where the cursor is.
    EXPECT_EQ(redraw_bytes({"ab", "hint"}, 0, 80), "\rab\x1b[K\r\nhint\x1b[J");
    // Later ones go back up to the old first row; nothing clears the screen
    // from its top, and a row as wide as the terminal needs no clearing.
    EXPECT_EQ(redraw_bytes({"abcd", "h"}, 3, 4), "\r\x1b[2Aabcd\r\nh\x1b[J");
    EXPECT_EQ(redraw_bytes({"h"}, 1, 4), "\rh\x1b[J");
}

TEST(QuillboxTerminal, FrameRowsCountRowsARewrapGave) {
    const frame_t frame = {"abcdefgh", "", "xy"};
    EXPECT_EQ(frame_rows(frame, 80), 3u);
    EXPECT_EQ(frame_rows(frame, 4), 4u);
    EXPECT_EQ(frame_rows(frame, 3), 5u);
    EXPECT_EQ(frame_rows({}, 80), 0u);
}

} // namespace
} // namespace about::quillbox
