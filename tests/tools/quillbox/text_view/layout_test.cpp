// Where lines, labels and values go, and from a point back to the text.
#include "text_fixtures.h"
#include "text_view/layout.h"

#include <gtest/gtest.h>

namespace about::quillbox {
namespace {

using testing::full_report;
using testing::test_page;

// The widest label with its colon: "RANDOM-ACCESS MEMORY TOTAL:", 27
// characters; the values begin after it and the column gap.
constexpr float report_value_x = 27 * 10 + 12;

// Live values change while the view is open, so the value column may depend on the labels alone.
// Three pairs of short and long values must all give the same 282.
TEST(QuillboxTextLayout, EveryValueBeginsAtOneXWhateverTheValues) {
    // Only the first pair names its type; the list takes its element type from it and the other
    // two are built to match.
    for (const auto& [used, free] :
         {std::pair{"1.50 GB", "14.50 GB"}, {"998 MB", "15 GB"}, {"15.99 GB", "0 B"}}) {
        const text_page page = test_page(full_report(used, free));
        EXPECT_EQ(page.label_column, 27 * 10);
        EXPECT_EQ(page.value_x, report_value_x);
        for (std::size_t i = 0; i < page.view.lines.size(); ++i) {
            const message_line& line = page.view.lines[i];
            EXPECT_EQ(page.places[i].x, report_value_x) << "line " << i;
            EXPECT_EQ(page.places[i].label_x, 0) << "line " << i;
            // The stored place and the x computed from an offset are two routes to the same spot,
            // and they have to agree at the value's first byte.
            EXPECT_EQ(offset_x(page, line.value_begin()), report_value_x) << "line " << i;
        }
    }
}

// Right alignment shifts the labels inside their column and leaves the values where they were. "OS
// DEVICE NAME:" is 15 characters, 150 px, so it begins at 120 and its colon ends at 270.
TEST(QuillboxTextLayout, RightAlignedLabelsEndAtTheColumnsEdge) {
    const text_page page = test_page(full_report(), label_alignment::right);
    EXPECT_EQ(page.value_x, report_value_x);
    for (std::size_t i = 0; i < page.view.lines.size(); ++i) {
        // label_length leaves out the colon, so one more byte gives the offset just after it,
        // whose x is the colon's right edge and not the value's start.
        const message_line& line = page.view.lines[i];
        // The colon's right edge.
        EXPECT_EQ(offset_x(page, line.begin + line.label_length + 1), 27 * 10) << "line " << i;
        EXPECT_EQ(page.places[i].x, report_value_x);
    }
}

// Right-aligned labels only where the label column (270) and its gap (12)
// fit in the view; a page without labels keeps what it is given.
TEST(QuillboxTextLayout, LabelsStandRightAlignedOnlyWhereTheirColumnFits) {
    const text_page report = test_page(full_report(), label_alignment::right);
    const text_page plain = test_page("no labels here\nnor here\n", label_alignment::right);
    struct row {
        // The rows refer to the two pages rather than copy them, so the pages have to be declared
        // before the table and outlive it.
        const text_page& page;
        float view_width;
        label_alignment preferred, expected;
        const char* why;
    } rows[] = {
        {report, 800, label_alignment::right, label_alignment::right, "wide: as preferred"},
        {report, 282, label_alignment::right, label_alignment::right, "column and gap just fit"},
        {report, 281, label_alignment::right, label_alignment::left,
         "a pixel short: from the left"},
        {report, 1, label_alignment::right, label_alignment::left, "a window of 1 pixel"},
        {report, 100, label_alignment::left, label_alignment::left, "left stays left"},
        {plain, 1, label_alignment::right, label_alignment::right, "no columns to fit"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(fitting_alignment(r.page, r.view_width, r.preferred), r.expected) << r.why;
    }
}

// A line's y is its index times 20 plus 8 for each group begun above it or at it. The first CPU
// line is index 5 in the second group: 5 * 20 + 8 = 108.
TEST(QuillboxTextLayout, GroupsHaveAGapAboveThemAndNothingElseDoes) {
    const text_page page = test_page(full_report());
    // OS 5 lines, CPU 4, RANDOM-ACCESS 3, SWAP 3, GPU 3.
    const float expected[] = {0,   20,  40,  60,  80,  108, 128, 148, 168,
                              196, 216, 236, 264, 284, 304, 332, 352, 372};
    // The loop below indexes expected by the page's places, so a differing count has to end the
    // test here.
    ASSERT_EQ(page.places.size(), std::size(expected));
    for (std::size_t i = 0; i < page.places.size(); ++i) {
        EXPECT_EQ(page.places[i].y, expected[i]) << "line " << i;
    }
    // Eighteen lines of 20 and four gaps of 8: 360 + 32. The first group adds no gap.
    EXPECT_EQ(page.height, 392);
}

TEST(QuillboxTextLayout, AMessageWithoutLabelsIsLaidOutAsPlainLines) {
    const text_page page = test_page("Hello: no\nsecond line that is longer\n"
                                     "012345678901234567890123456789012345678901234567890: x\n");
    // The first line is labelled ("Hello"), so the message has columns;
    // the others begin at the left edge.
    EXPECT_TRUE(page.view.columns);
    // Having columns affects labelled lines only. These two lines have no label, the second of
    // them because too many bytes stand before its colon, so they start at 0 and not at value_x.
    EXPECT_EQ(page.places[1].x, 0);
    EXPECT_EQ(page.places[2].x, 0);
    const text_page plain = test_page("one\ntwo words\n");
    EXPECT_FALSE(plain.view.columns);
    EXPECT_EQ(plain.value_x, 0);
    EXPECT_EQ(plain.places[1].y, 20);
    // The widest line with its feed: "two words" and the final one.
    EXPECT_EQ(plain.width, 90 + 5);
    EXPECT_EQ(plain.height, 40);
}

// Goes from each offset to its x and back, under both alignments. The added lines bring in two-
// and three-byte characters, in a plain line, a label and a value.
TEST(QuillboxTextLayout, EveryPlaceIsFoundAgainAtItsX) {
    for (const auto alignment : {label_alignment::left, label_alignment::right}) {
        const text_page page =
            test_page(full_report() + "plain \xc3\xa9t\xc3\xa9 line\n\xc3\x89TAT: \xe2\x82\xac 5\n",
                      alignment);
        for (std::size_t i = 0; i < page.view.lines.size(); ++i) {
            const message_line& line = page.view.lines[i];
            float last = -1;
            // Steps by whole characters, because an offset inside one has no place of its own. The
            // line's end is included, as a caret can stand there.
            for (std::size_t offset = line.begin; offset <= line.end();
                 offset = next_boundary(page.message, offset)) {
                const float x = offset_x(page, offset);
                // Each x must be strictly greater than the last, otherwise two offsets would share
                // a place and a click could not tell them apart. Starting at -1 lets a line begin
                // at 0.
                EXPECT_GT(x, last) << "line " << i << " offset " << offset;
                last = x;
                // One pixel to the right is still in the left half of a 10 px character, so the
                // nearest place is the offset itself.
                EXPECT_EQ(hit_test(page, x + 1, page.places[i].y + 3), offset)
                    << "line " << i << " offset " << offset;
                // next_boundary returns the text's size when already there, so for a line ending
                // with the text the loop condition alone would not stop.
                if (offset == line.end()) {
                    break;
                }
            }
        }
    }
}

// A point goes to the nearer edge of the character it is on. With 10 px characters the turn is at
// the middle: 14 is nearer 10, offset 1, and 16 nearer 20, offset 2. Between "AB:" ending at 30
// and the values at 72 the turn is at 51.
TEST(QuillboxTextLayout, PointsFindTheNearestPlace) {
    const std::string message = "AB: xyz\nCD EF: 1\nplain\n";
    const text_page page = test_page(message);
    // The label column: "CD EF:" (60 px); values at 72.
    ASSERT_EQ(page.value_x, 72);
    const struct {
        float x, y;
        std::size_t offset;
        const char* why;
    } cases[] = {
        {-50, 5, 0, "left of the line: its start"},
        {14, 5, 1, "nearer the second character's start"},
        {16, 5, 2, "nearer the third's"},
        {24, 5, 2, "the colon's left half: before it"},
        {26, 5, 3, "the colon's right half: after it"},
        {50, 5, 3, "the gap's left half: after the colon"},
        {52, 5, 4, "the gap's right half: the value's start"},
        {88, 5, 6, "in the value"},
        {500, 5, 7, "past the value: the line's end, before its feed"},
        {10, -40, 1, "above the text: the first line"},
        {10, 25, 1, "the gap above the second line's group: the first line"},
        {10, 35, 9, "second line"},
        {500, 35, 16, "second line's end"},
        {10, 55, 18, "the plain line"},
        {500, 1000, 22, "below the text: the last line"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hit_test(page, c.x, c.y), c.offset) << c.why;
    }
}

// The first line covers y 0 to 20 and the gap runs from there to 28. Pixel 27 still gives offset
// 0, and 28 gives 5, the first byte after "A: 1" and its feed.
TEST(QuillboxTextLayout, TheGapAboveAGroupBelongsToTheLineAboveIt) {
    const text_page page = test_page("A: 1\nB: 2\n");
    ASSERT_EQ(page.places[1].y, 28);
    EXPECT_EQ(hit_test(page, 0, 19), 0u);
    EXPECT_EQ(hit_test(page, 0, 27), 0u);
    EXPECT_EQ(hit_test(page, 0, 28), 5u);
}

TEST(QuillboxTextLayout, VisibleLinesAreThoseTheBandCuts) {
    const text_page page = test_page(full_report());
    const struct {
        float top, bottom;
        std::size_t first, last;
    } cases[] = {
        {0, 392, 0, 18},  {0, 20, 0, 1},     {0, 20.5, 0, 2},    {19.5, 40, 0, 2},
        {100, 110, 5, 6}, {100, 100, 5, 5},  {391, 500, 17, 18}, {392, 500, 18, 18},
        {-100, -1, 0, 0}, {-100, 0.5, 0, 1},
    };
    for (const auto& c : cases) {
        const auto [first, last] = visible_lines(page, c.top, c.bottom);
        EXPECT_EQ(first, c.first) << c.top << " to " << c.bottom;
        EXPECT_EQ(last, c.last) << c.top << " to " << c.bottom;
    }
}

TEST(QuillboxTextLayout, BoundariesNeverCutACharacter) {
    // e with acute, a stray continuation byte, the euro sign.
    const std::string text = "a\xc3\xa9\x80z\xe2\x82\xac";
    // The stray byte at 3 looks like a continuation of the character before it, so the step from 1
    // goes straight to 4. Walking back has to give the same stops in reverse.
    std::vector<std::size_t> forward{0};
    while (forward.back() < text.size()) {
        forward.push_back(next_boundary(text, forward.back()));
    }
    EXPECT_EQ(forward, (std::vector<std::size_t>{0, 1, 4, 5, 8}));
    std::vector<std::size_t> backward{text.size()};
    while (backward.back() > 0) {
        backward.push_back(previous_boundary(text, backward.back()));
    }
    EXPECT_EQ(backward, (std::vector<std::size_t>{8, 5, 4, 1, 0}));
    // Both ends are fixed points: a step past the text's end or before its start stays put, so
    // callers need not test for the ends first.
    EXPECT_EQ(next_boundary(text, 8), 8u);
    EXPECT_EQ(previous_boundary(text, 0), 0u);
}

} // namespace
} // namespace about::quillbox
