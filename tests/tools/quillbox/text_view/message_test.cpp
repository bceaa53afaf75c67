// The message as lines, labels and groups.
#include "text_fixtures.h"
#include "text_view/message.h"

#include <gtest/gtest.h>

namespace about::quillbox {
namespace {

// The result is the number of bytes before the colon, and 0 stands for no label at all. A line
// such as ": value" therefore counts as unlabelled, not as having an empty label.
TEST(QuillboxMessage, LabelIsTheTextBeforeTheFirstColonAndSpace) {
    const struct {
        const char* line;
        std::size_t label;
        const char* why;
    } cases[] = {
        {"OS DEVICE NAME: testbox", 14, "the tool's lines"},
        {"RANDOM-ACCESS MEMORY TOTAL: 16 GB", 26, "a hyphen belongs to the label"},
        {"A: ", 1, "an empty value is still a value"},
        {"URL: http://host: 80", 3, "the first colon and space ends the label"},
        {"A:b", 0, "no space after the colon"},
        {"A:", 0, "a colon at the end"},
        {": value", 0, "no label"},
        {" A: b", 0, "a label does not begin with a blank"},
        {"A : b", 0, "nor end with one"},
        {"A\tB: c", 0, "a tab is no part of a label"},
        {"plain text", 0, "no colon at all"},
        {"", 0, "an empty line"},
        {"\xc3\x89TAT: ok", 5, "a label may hold UTF-8 (bytes counted)"},
        {"0123456789012345678901234567890123456789012345678: long", 0,
         "49 bytes before the colon: prose, not a label"},
        {"012345678901234567890123456789012345678901234567: long", 48, "48 bytes: still a label"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(label_length(c.line), c.label) << c.why << ": " << c.line;
    }
}

TEST(QuillboxMessage, LinesAreCutAtLineFeedsWithOneFinalFeedDropped) {
    const struct {
        const char* message;
        std::vector<std::pair<std::size_t, std::size_t>> lines; // begin, length
    } cases[] = {
        {"", {{0, 0}}},
        {"a", {{0, 1}}},
        {"a\n", {{0, 1}}},
        {"a\n\n", {{0, 1}, {2, 0}}},
        {"ab\ncd\n", {{0, 2}, {3, 2}}},
        {"\n", {{0, 0}}},
        {"\n\nx", {{0, 0}, {1, 0}, {2, 1}}},
    };
    for (const auto& c : cases) {
        const message_lines view = read_message(c.message);
        // The loop reads view.lines by the expected count, so it must not run when the counts
        // differ.
        ASSERT_EQ(view.lines.size(), c.lines.size()) << c.message;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(view.lines[i].begin, c.lines[i].first) << c.message << " line " << i;
            EXPECT_EQ(view.lines[i].length, c.lines[i].second) << c.message << " line " << i;
        }
        EXPECT_FALSE(view.columns) << c.message;
    }
}

// The labels' first words that start each group.
std::vector<std::string> group_starts(const std::string& message) {
    const message_lines view = read_message(message);
    std::vector<std::string> words;
    for (const message_line& line : view.lines) {
        if (line.starts_group) {
            // The cut-out label is a temporary that lives to the end of this statement, so the
            // word has to be stored as a string here, whatever kind of text first_word returns.
            words.emplace_back(first_word(message.substr(line.begin, line.label_length)));
        }
    }
    return words;
}

// Five OS lines, four CPU and three each for RANDOM-ACCESS, SWAP and GPU make the 18. Only four
// names come back, since starts_group marks a line with a gap above it.
TEST(QuillboxMessage, TheReportFallsIntoItsFiveGroups) {
    const std::string report = testing::full_report();
    const message_lines view = read_message(report);
    EXPECT_TRUE(view.columns);
    ASSERT_EQ(view.lines.size(), 18u);
    for (const message_line& line : view.lines) {
        EXPECT_TRUE(line.labelled()) << report.substr(line.begin, line.length);
    }
    // The first group has no gap above it.
    EXPECT_EQ(group_starts(report),
              (std::vector<std::string>{"CPU", "RANDOM-ACCESS", "SWAP", "GPU"}));
}

// A label is compared with the nearest label above it, skipping plain lines, and not with all
// groups seen so far. That is why the second "A" in A, B, A starts a group again.
TEST(QuillboxMessage, GroupsFollowTheLabelsFirstWordsOnly) {
    const struct {
        const char* message;
        std::vector<std::string> starts;
        bool columns;
    } cases[] = {
        {"A X: 1\nA Y: 2\nB: 3\n", {"B"}, true},
        // A plain line between two labels of one group changes nothing.
        {"A X: 1\nsome words\nA Y: 2\n", {}, true},
        // Nor does one between groups: the gap is above the new group.
        {"A: 1\nsome words\nB: 2\n", {"B"}, true},
        // A group may come back.
        {"A: 1\nB: 2\nA: 3\n", {"B", "A"}, true},
        {"Just a sentence.\nAnother one.\n", {}, false},
        {"", {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(group_starts(c.message), c.starts) << c.message;
        // One labelled line is enough to give the whole message columns; only a message without
        // any has none.
        EXPECT_EQ(read_message(c.message).columns, c.columns) << c.message;
    }
}

} // namespace
} // namespace about::quillbox
