// An edit of a text seen in rows, and what follows rows through such edits without storing
// anything per row: the tokenizer row each row came from, and row-keyed maps (markers).
#pragma once

#include <map>
#include <vector>

namespace olv::ui {

// From row `row` on, `removed` rows went and `added` rows came. With `wholeRows` the edit
// began at the start of `row` and ended at the start of a row, so `row` is among those
// replaced (a row typed above a row pushes it down); otherwise `row` stays, changed, and the
// rows after it are replaced (the rows a selection ran into are merged into its first).
struct RowEdit {
    int row = 0;
    int removed = 0;
    int added = 0;
    bool wholeRows = false;

    int firstReplaced() const { return wholeRows ? row : row + 1; }
    // Where a row of before the edit is after it; -1 for a row the edit removed.
    int movedRow(int oldRow) const;
};

// The tokenizer row each row of the document came from, as runs: rows that came unchanged
// from consecutive tokenizer rows, and rows typed since (no source). A fresh text maps every
// row to itself; each edit adds a run or two.
class RowOrigins {
public:
    void reset() { m_runs.assign(1, Run{0, 0}); }
    // -1 for a row typed since.
    int sourceOf(int row) const;
    void apply(const RowEdit& edit);
    std::size_t runCount() const { return m_runs.size(); }

private:
    // Rows from `row` up to the next run's come from `source` on; -1: typed.
    struct Run {
        int row;
        int source;
    };
    void append(Run run);
    std::vector<Run> m_runs{Run{0, 0}};
};

// Moves the entries of a row-keyed map through an edit; those of removed rows go.
template <class T>
void applyRowEdit(std::map<int, T>& rows, const RowEdit& edit)
{
    auto it = rows.lower_bound(edit.firstReplaced());
    if (it == rows.end() || (edit.added == 0 && edit.removed == 0))
        return;
    std::map<int, T> moved;
    while (it != rows.end()) {
        const int to = edit.movedRow(it->first);
        if (to >= 0)
            moved.emplace(to, std::move(it->second));
        it = rows.erase(it);
    }
    rows.merge(moved);
}

} // namespace olv::ui
