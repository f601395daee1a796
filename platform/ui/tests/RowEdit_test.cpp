/*
 * Sends rows 0 to 9 through single edits and compares two views of the result: a map of marks,
 * rekeyed by applyRowEdit, and a RowOrigins, asked row by row where each row came from. A second
 * test checks that edits cancelling each other also fold the stored runs back together. Each case
 * starts from fresh state, so no edit carries over to the next.
 */
#include "platform/ui/model/RowEdit.h"

#include <gtest/gtest.h>

#include <string>

namespace olv::ui {
namespace {

// Rows 0..9 of a fresh text, each marked with its own number, through one edit.
struct EditCase {
    std::string name;
    // In order: a row, the rows removed, the rows added, and whether the change begins at that row
    // (true) or just below it (false). With {3, 2, 0, false} rows 4 and 5 go and row 6 becomes row
    // 4.
    RowEdit edit;
    std::map<int, int> marks; // the marks after the edit: row -> the row it was
    // -1 stands for a new row; sources may pass 9, since RowOrigins is given no last row.
    std::vector<int> sources; // the source of rows 0..9 after the edit
};

std::vector<int> sourcesOf(const RowOrigins& origins)
{
    std::vector<int> out;
    for (int r = 0; r < 10; ++r)
        out.push_back(origins.sourceOf(r));
    return out;
}

TEST(RowEdit, MovesMarksAndOriginsThroughAnEdit)
{
    const std::vector<EditCase> cases = {
        {"a character typed",
         {3, 0, 0, false},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"a line end typed in a row",
         {3, 0, 1, false},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, 8}, {10, 9}},
         {0, 1, 2, 3, -1, 4, 5, 6, 7, 8}},
        {"two rows typed above a row",
         {3, 0, 2, true},
         {{0, 0}, {1, 1}, {2, 2}, {5, 3}, {6, 4}, {7, 5}, {8, 6}, {9, 7}, {10, 8}, {11, 9}},
         {0, 1, 2, -1, -1, 3, 4, 5, 6, 7}},
        {"a selection over three rows removed",
         {3, 2, 0, false},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 6}, {5, 7}, {6, 8}, {7, 9}},
         {0, 1, 2, 3, 6, 7, 8, 9, 10, 11}},
        {"two whole rows removed",
         {0, 2, 0, true},
         {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 8}, {7, 9}},
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"a paste over rows",
         {8, 1, 3, false},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, -1}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, int> marks;
        for (int r = 0; r < 10; ++r)
            marks[r] = r;
        applyRowEdit(marks, c.edit);
        EXPECT_EQ(marks, c.marks);
        RowOrigins origins;
        origins.apply(c.edit);
        EXPECT_EQ(sourcesOf(origins), c.sources);
    }
}

TEST(RowEdit, EditsThatUndoEachOtherLeaveOneRun)
{
    RowOrigins origins;
    origins.apply({4, 0, 1, false}); // a line end typed
    origins.apply({20, 0, 3, true});
    // Rows 0-4, new row 5, rows 6-19, new rows 20-22 and the rest make five runs; row 25 lies
    // below four added rows, so its source is 21.
    EXPECT_EQ(origins.runCount(), 5u);
    EXPECT_EQ(origins.sourceOf(25), 21);
    origins.apply({20, 3, 0, true});
    origins.apply({4, 1, 0, false}); // and deleted again
    EXPECT_EQ(origins.runCount(), 1u);
    EXPECT_EQ(origins.sourceOf(100000), 100000);
    EXPECT_EQ(origins.sourceOf(-1), -1);
}

} // namespace
} // namespace olv::ui
