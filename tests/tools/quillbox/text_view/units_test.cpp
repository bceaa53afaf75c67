// Selecting by words and lines: double and triple clicks, and the drags
// after them.
#include "text_fixtures.h"
#include "text_view/units.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace about::quillbox {
namespace {

using testing::full_report;
using testing::test_page;

// Labelled lines with marks inside and around their words, a plain line,
// characters of two bytes, an empty value and an empty line.
const std::string sample = "OS KERNEL RELEASE: 14.1-RELEASE\n"
                           "GPU RENDERER: Mesa Intel(R) UHD (CFL GT2)\n"
                           "plain text, 1,024   MB done.\n"
                           "NAME: caf\xc3\xa9 na\xc3\xafve\n"
                           "EMPTY: \n"
                           "\n"
                           "x86_64 /usr/lib\n";

// The offset of `needle`'s first byte, plus `k` bytes.
std::size_t at(const text_page& page, const std::string& needle, std::size_t k = 0) {
    // The first match counts, so a needle must be long enough to pick its place: "RELEASE:" finds
    // the label's word, "-RELEASE" the one in the value.
    const std::size_t found = page.message.find(needle);
    EXPECT_NE(found, std::string::npos) << needle;
    return found + k;
}

// A point a little inside the character at `offset` (its left third).
std::pair<float, float> inside(const text_page& page, std::size_t offset) {
    // Characters are 10 px wide, so 3 px in lies on the character and also nearer its left edge.
    // Word clicks and plain caret placement thus both start from this offset.
    const float x = offset_x(page, offset) + 3;
    return {x, page.places[line_of(page, offset)].y + 5};
}

// Letters, digits, the underscore and characters beyond ASCII make words, and a mark such as a
// hyphen, full stop, comma or slash joins them when it has a word character on both sides. In
// "/usr/lib" the first slash follows a blank and stands alone, while the second joins "usr" and
// "lib". Brackets do not join, even in "Intel(R)".
TEST(QuillboxTextUnits, AWordIsARunOfOneKindAroundTheCharacter) {
    const text_page page = test_page(sample);
    const struct {
        std::size_t offset;
        // An offset lies between two characters; this chooses the one that ends there instead of
        // the one that begins there. After "caf\xc3\xa9" the offset is 5 bytes on, and looking
        // back must take both bytes of the last letter.
        bool before;
        std::string word;
        const char* why;
    } cases[] = {
        {at(page, "14.1", 1), false, "14.1-RELEASE", "marks between word characters join them"},
        {at(page, "-RELEASE"), false, "14.1-RELEASE", "on the joining mark itself"},
        {at(page, "RELEASE:"), false, "RELEASE", "a label's last word, without its colon"},
        {at(page, "RELEASE:", 7), false, ":", "the colon alone: a space follows it"},
        {at(page, "OS"), false, "OS", "a label's first word"},
        {at(page, "Intel"), false, "Intel", "a bracket is no part of a word"},
        {at(page, "(R)", 1), false, "R", "a word in brackets"},
        {at(page, "(CFL", 1), false, "CFL", "after an opening bracket"},
        {at(page, "GT2)"), false, "GT2", "before a closing one"},
        {at(page, "(CFL"), false, "(", "a mark beside a blank: marks alone"},
        {at(page, "text,", 4), false, ",", "a comma before a blank"},
        {at(page, "1,024"), false, "1,024", "a comma between digits"},
        {at(page, "   MB", 1), false, "   ", "a run of blanks"},
        {at(page, "done."), false, "done", "a full stop at the line's end is no part of it"},
        {at(page, "done.", 4), false, ".", "on the full stop"},
        {at(page, "caf"), false, "caf\xc3\xa9", "a character beyond ASCII is a letter"},
        {at(page, "caf", 5), true, "caf\xc3\xa9", "before the offset: the two-byte character"},
        {at(page, "na"), false, "na\xc3\xafve", "one inside a word"},
        {at(page, "x86"), false, "x86_64", "an underscore joins"},
        {at(page, "usr"), false, "usr/lib", "a path, past its first slash"},
        {at(page, "/usr"), false, "/", "its first slash stands by itself"},
    };
    for (const auto& c : cases) {
        const text_selection word = word_around(page, c.offset, c.before);
        EXPECT_EQ(selected_text(page.message, word), c.word) << c.why;
        // A word here is never empty and runs forwards, with the anchor at its start. Drags rely
        // on knowing which end is which.
        EXPECT_LT(word.anchor, word.caret) << c.why;
    }
    // The line's end takes the character before it: a word never reaches
    // over the line feed into the next line.
    const std::size_t line_end = page.view.lines[0].end();
    // At the line's end the character that begins there is the feed, so the lookup turns to the
    // one before it.
    EXPECT_EQ(selected_text(page.message, word_around(page, line_end, false)), "14.1-RELEASE");
    // The mirror case: at a line's start the character before is the feed of the line above, so
    // the lookup takes the one after, the "G" of "GPU".
    EXPECT_EQ(selected_text(page.message, word_around(page, line_end + 1, true)), "GPU");
    // An empty line gives nothing but its place.
    const std::size_t empty = page.view.lines[5].begin;
    // With no character on either side there is nothing to take, so both ends stay at the line's
    // start and the selection is empty.
    EXPECT_EQ(word_around(page, empty, false), (text_selection{empty, empty}));
}

// A click must take the character it is on, not the place nearest to it, so this differs from
// hit_test. In the left-aligned page "OS" ends at 20: a click at 18 is nearest to the offset after
// the "S", yet takes "OS", while 22 takes the blank. Both alignments must give the same answers.
TEST(QuillboxTextUnits, TheClickFindsTheCharacterUnderThePointer) {
    for (const label_alignment alignment : {label_alignment::left, label_alignment::right}) {
        const text_page page = test_page(sample, alignment);
        const message_line& release = page.view.lines[0];
        const float label_end = offset_x(page, release.begin + release.label_length + 1);
        const float y = page.places[0].y + 5;
        // This is the widest label, 18 characters with its colon, so it ends at 180 under either
        // alignment and the values begin at 192. The two points, 182 and 190, lie on either side
        // of the gap's middle at 186.
        const float gap_left = label_end + 2, gap_right = page.value_x - 2;
        const auto [value_x, value_y] = inside(page, at(page, "14.1"));
        // This line has a label but nothing after the colon and space, so a point in the value
        // column has no character to its left except the colon.
        const message_line& empty = page.view.lines[4];
        const float empty_y = page.places[4].y + 5;
        const struct {
            float x, y;
            select_unit unit;
            std::string taken;
            const char* why;
        } cases[] = {
            {value_x, value_y, select_unit::word, "14.1-RELEASE", "a value's word"},
            {gap_left, y, select_unit::word, ":", "the gap's half by the colon"},
            {gap_right, y, select_unit::word, "14.1-RELEASE", "the gap's half by the value"},
            {offset_x(page, at(page, "OS ", 2)) - 2, y, select_unit::word, "OS",
             "the right of a character: still that character"},
            {offset_x(page, at(page, "OS ", 2)) + 2, y, select_unit::word, " ",
             "the blank after it"},
            {5000, y, select_unit::word, "14.1-RELEASE", "right of the line: its last word"},
            {-40, page.places[2].y + 5, select_unit::word, "plain", "left of a plain line"},
            {page.value_x + 30, empty_y, select_unit::word, ":", "an empty value: the colon"},
            {value_x, value_y, select_unit::line, "OS KERNEL RELEASE: 14.1-RELEASE",
             "three clicks: the line without its feed"},
            {value_x, value_y, select_unit::character, "", "one click: a place"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(selected_text(page.message, unit_at(page, c.x, c.y, c.unit)), c.taken)
                << c.why << (alignment == label_alignment::right ? " (right-aligned)" : "");
        }
        // The line as a unit keeps the space after the colon even though no value follows, so its
        // end is the line's full end. Under right alignment x 10 is left of the label, and the
        // line is still taken whole.
        EXPECT_EQ(unit_at(page, 10, empty_y, select_unit::line),
                  (text_selection{empty.begin, empty.end()}));
    }
}

// The unit pressed first stays selected whichever way the drag goes, and the selection reaches out
// to the far edge of the unit under the pointer. Dragging back from "3.00GHz" to "Test" puts the
// anchor after the "z" and the caret before the "T", so the first word is not cut.
TEST(QuillboxTextUnits, ADragAfterSeveralClicksGrowsByWholeUnits) {
    const text_page page = test_page(full_report());
    const auto& lines = page.view.lines;
    const std::string& text = page.message;
    const auto point = [&](const std::string& needle, std::size_t k = 0) {
        return inside(page, at(page, needle, k));
    };
    // The point is on the third character of "3.00GHz", well inside the word. With one click the
    // drag ends just before that character, which is why the last row copies "Test CPU @ 3." and
    // no more.
    const auto [cpu_x, cpu_y] = point("3.00GHz", 2);
    const auto [ram_x, ram_y] = point("RANDOM-ACCESS MEMORY TOTAL", 3);
    const auto [test_x, test_y] = point("Test CPU");
    const struct {
        int clicks;
        std::pair<float, float> press, drag;
        std::string copied;
        bool backwards;
        const char* why;
    } cases[] = {
        {2, {cpu_x, cpu_y}, {cpu_x + 4, cpu_y}, "3.00GHz", false, "within the word"},
        {2,
         {test_x, test_y},
         {cpu_x, cpu_y},
         "Test CPU @ 3.00GHz",
         false,
         "on to the next words: each taken whole"},
        {2,
         {cpu_x, cpu_y},
         {test_x, test_y},
         "Test CPU @ 3.00GHz",
         true,
         "back: the first word stays whole"},
        {2,
         {cpu_x, cpu_y},
         {ram_x, ram_y},
         "3.00GHz\nCPU VENDOR: GenuineIntel\nCPU CORE COUNT: 8\nCPU PROCESSOR COUNT: 16\n"
         "RANDOM-ACCESS",
         false,
         "down over lines, to the end of a label's word"},
        {3,
         {cpu_x, cpu_y},
         {ram_x, ram_y},
         "CPU PROCESSOR: Test CPU @ 3.00GHz\nCPU VENDOR: GenuineIntel\nCPU CORE COUNT: 8\n"
         "CPU PROCESSOR COUNT: 16\nRANDOM-ACCESS MEMORY TOTAL: 16 GB",
         false,
         "whole lines, the feeds between, none after the last"},
        {3,
         {ram_x, ram_y},
         {cpu_x, cpu_y},
         "CPU PROCESSOR: Test CPU @ 3.00GHz\nCPU VENDOR: GenuineIntel\nCPU CORE COUNT: 8\n"
         "CPU PROCESSOR COUNT: 16\nRANDOM-ACCESS MEMORY TOTAL: 16 GB",
         true,
         "up: the first line stays whole"},
        {4,
         {cpu_x, cpu_y},
         {cpu_x, cpu_y},
         "CPU PROCESSOR: Test CPU @ 3.00GHz",
         false,
         "four clicks: still the line"},
        {1, {test_x, test_y}, {cpu_x, cpu_y}, "Test CPU @ 3.", false, "one click: by characters"},
    };
    for (const auto& c : cases) {
        const pointer_grab grab = grab_at(page, c.press.first, c.press.second, c.clicks);
        // The selection is worked out from the grab and the pointer's present position, without
        // the selection of an earlier move, so each row needs only its press and its final point.
        const text_selection dragged = drag_grab(page, grab, c.drag.first, c.drag.second);
        EXPECT_EQ(selected_text(text, dragged), c.copied) << c.why;
        // The text alone cannot show the direction. The caret has to be at the end the pointer
        // went to, before the anchor when the drag went back.
        EXPECT_EQ(dragged.caret < dragged.anchor, c.backwards) << c.why;
    }
    // What a word or a line takes is an exact piece of the message, so Ctrl+C
    // copies label, ": ", value and feeds as they are: every point of every
    // line, by words and by lines.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Steps of 7 px are shorter than a 10 px character, so none is skipped. The margins of 20
        // px on both sides add points outside the text.
        for (float x = -20; x < page.width + 20; x += 7) {
            for (const select_unit unit : {select_unit::word, select_unit::line}) {
                const text_selection taken = unit_at(page, x, page.places[i].y + 5, unit);
                ASSERT_LE(lines[i].begin, taken.start());
                ASSERT_LE(taken.stop(), lines[i].end());
                // Holds because the report has no empty line; on one, a unit would be empty and
                // this would fail.
                ASSERT_LT(taken.start(), taken.stop());
                const std::string_view piece = selected_text(text, taken);
                ASSERT_EQ(piece.find('\n'), std::string_view::npos);
                // label_length is the colon's offset within the line, so one more is the space
                // after it. A point in the gap has to go to the colon or to the value, not select
                // that space as a word.
                if (unit == select_unit::word && lines[i].labelled()) {
                    ASSERT_NE(taken.start(), lines[i].begin + lines[i].label_length + 1)
                        << "the space of \": \" is drawn nowhere: line " << i << ", x " << x;
                }
            }
        }
    }
}

// Counts below two mean single characters, even 0, and three or more mean lines, so further quick
// clicks do not fall back to a smaller unit.
TEST(QuillboxTextUnits, ClicksCountAsUnits) {
    EXPECT_EQ(unit_of_clicks(0), select_unit::character);
    EXPECT_EQ(unit_of_clicks(1), select_unit::character);
    EXPECT_EQ(unit_of_clicks(2), select_unit::word);
    EXPECT_EQ(unit_of_clicks(3), select_unit::line);
    EXPECT_EQ(unit_of_clicks(7), select_unit::line);
}

TEST(QuillboxTextUnits, NoWordEndCutsACharacter) {
    // Every offset of text made of one-, two-, three- and four-byte
    // characters, marks and blanks between them.
    const text_page page = test_page("A\xc3\xa9: \xe2\x82\xac-\xf0\x9f\x98\x80 x\xc3\xa9.\xc3\xa9\n"
                                     "\xe2\x80\x94 \xc3\xa9\xc3\xa9 (\xc3\xa9)\n");
    const std::string& text = page.message;
    // Goes byte by byte on purpose, so word_around is also given offsets inside characters and the
    // text's very end, and has to return whole characters all the same.
    for (std::size_t offset = 0; offset <= text.size(); ++offset) {
        for (const bool before : {false, true}) {
            const text_selection word = word_around(page, offset, before);
            for (const std::size_t end : {word.anchor, word.caret}) {
                // In UTF-8 a byte whose top two bits are 10 continues a character. An end may lie
                // before any other byte or at the text's end, so before the e2 of the euro sign
                // but not before its 82 or ac.
                ASSERT_TRUE(end == text.size() ||
                            (static_cast<unsigned char>(text[end]) & 0xc0) != 0x80)
                    << "offset " << offset << ": an end inside a character at " << end;
            }
        }
    }
    // Stray continuation bytes at a line's start: the word stays on its line.
    const text_page stray = test_page("a\n\x80\x80"
                                      "b c\n");
    // Offsets 2 and 3 are the stray bytes, 4 is "b" and 5 the blank. Looking for a character's
    // first byte by going back over continuation bytes would run through the feed at 1 into the
    // first line, so the search has to stop at 2.
    for (std::size_t offset = 2; offset <= 5; ++offset) {
        for (const bool before : {false, true}) {
            EXPECT_GE(word_around(stray, offset, before).start(), 2u) << offset;
        }
    }
    // The hyphen joins only if both neighbours are read as whole characters: here a three-byte one
    // before it and a four-byte one after.
    EXPECT_EQ(selected_text(text, word_around(page, at(page, "\xe2\x82\xac"), false)),
              "\xe2\x82\xac-\xf0\x9f\x98\x80");
    // The same for a full stop between two-byte letters, where the byte just before the mark is a
    // continuation byte.
    EXPECT_EQ(selected_text(text, word_around(page, at(page, "x\xc3\xa9."), false)),
              "x\xc3\xa9.\xc3\xa9");
}

} // namespace
} // namespace about::quillbox
