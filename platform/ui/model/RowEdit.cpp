/*
 * Works out where rows go, and where they came from, across edits of a text. RowOrigins::apply
 * rebuilds its sorted runs through append, which merges a run into the one it continues, and
 * sourceOf then finds a row's run by binary search.
 */
#include "platform/ui/model/RowEdit.h"

#include <algorithm>

namespace olv::ui {

int RowEdit::movedRow(int oldRow) const
{
    const int first = firstReplaced();
    if (oldRow < first)
        return oldRow;
    // With row 4 kept, 2 rows removed and 1 added, first is 5: rows 5 and 6 give -1 and row 7
    // gives 6.
    if (oldRow < first + removed)
        return -1;
    return oldRow + added - removed;
}

int RowOrigins::sourceOf(int row) const
{
    if (row < 0)
        return -1;
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), row,
                                        [](int r, const Run& run) { return r < run.row; });
    const Run& run = *std::prev(after); // the first run starts at row 0
    return run.source < 0 ? -1 : run.source + (row - run.row);
}

void RowOrigins::append(Run run)
{
    if (!m_runs.empty()) {
        const Run& last = m_runs.back();
        if (last.row == run.row) {
            m_runs.back() = run;
            return;
        }
        // A run that goes on where the last one left off adds nothing.
        const bool typed = last.source < 0 && run.source < 0;
        const bool continued = last.source >= 0 && run.source == last.source + (run.row - last.row);
        if (typed || continued)
            return;
    }
    m_runs.push_back(run);
}

void RowOrigins::apply(const RowEdit& edit)
{
    if (edit.added == 0 && edit.removed == 0)
        return;
    const int first = edit.firstReplaced();
    const int kept = first + edit.removed; // the first row after the edit, counted before it
    const std::vector<Run> old = std::move(m_runs);
    m_runs.clear();
    for (const Run& run : old)
        if (run.row < first)
            append(run);
    if (edit.added > 0)
        append({first, -1});
    const auto from =
        std::upper_bound(old.begin(), old.end(), kept, [](int r, const Run& run) { return r < run.row; });
    const Run& at = *std::prev(from);
    // The run covering kept may have begun before it, so it is restarted after the added rows with
    // its source advanced to match. From {0, 0}, keeping row 4, removing 2 and adding 1 gives {0,
    // 0}, {5, -1}, {6, 7}.
    append({first + edit.added, at.source < 0 ? -1 : at.source + (kept - at.row)});
    for (auto it = from; it != old.end(); ++it)
        append({it->row + edit.added - edit.removed, it->source});
}

} // namespace olv::ui
