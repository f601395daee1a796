#include "rcs/EditScriptDiff.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <unordered_map>

namespace olv::rcs {

namespace {

using Index = std::ptrdiff_t;

// A text read as diff reads it: a missing final line end is taken as there.
class PaddedText {
public:
    explicit PaddedText(std::string_view text)
        : m_text(text), m_missingNewline(!text.empty() && text.back() != '\n')
    {}
    std::size_t size() const { return m_text.size() + (m_missingNewline ? 1 : 0); }
    char operator[](std::size_t at) const { return at < m_text.size() ? m_text[at] : '\n'; }
    bool missingNewline() const { return m_missingNewline; }
    std::string_view text() const { return m_text; }

private:
    std::string_view m_text;
    bool m_missingNewline;
};

// Where the middle snake search splits a comparison, and whether each half must be minimal.
struct Partition {
    Index xmid = 0;
    Index ymid = 0;
    bool loMinimal = false;
    bool hiMinimal = false;
};

class LineComparison {
public:
    LineComparison(std::string_view from, std::string_view to) : m_sides{Side(from), Side(to)} {}

    std::vector<std::uint8_t> script()
    {
        std::vector<std::uint8_t> out;
        if (m_sides[0].text.text() == m_sides[1].text.text())
            return out;
        findIdenticalEnds();
        classifyLines();
        discardConfusingLines();
        compareKeptLines();
        for (Side& side : m_sides)
            shiftBoundaries(side, m_sides[&side == &m_sides[0] ? 1 : 0]);
        writeScript(out);
        return out;
    }

private:
    struct Side {
        explicit Side(std::string_view text) : text(text) {}
        PaddedText text;
        std::size_t middleBegin = 0;
        std::size_t middleEnd = 0;
        // The middle's lines (the text's own bytes, line end included where there is one),
        // their classes of equal lines, and one flag per line for an inserted or deleted line,
        // with a clear flag before the first and after the last.
        std::vector<std::string_view> lines;
        std::vector<Index> classes;
        std::vector<char> changedFlags;
        char* changed = nullptr;
        // The lines the search looks at: their classes and their places among the lines.
        std::vector<Index> kept;
        std::vector<Index> keptAt;
        Index lineCount() const { return static_cast<Index>(lines.size()); }
    };

    // The identical start, back to a line start, and the identical end, out to a line start
    // and no further than the start allows; a text with a final line end and one without
    // share no end.
    void findIdenticalEnds()
    {
        const PaddedText& a = m_sides[0].text;
        const PaddedText& b = m_sides[1].text;
        const std::size_t n0 = a.size(), n1 = b.size();
        const std::size_t rawCommon = std::min(a.text().size(), b.text().size());
        std::size_t p = static_cast<std::size_t>(
            std::mismatch(a.text().begin(), a.text().begin() + static_cast<Index>(rawCommon),
                          b.text().begin())
                .first -
            a.text().begin());
        for (const std::size_t limit = std::min(n0, n1); p < limit && a[p] == b[p];)
            ++p;
        // A supplied line end is not part of the start unless both texts lack theirs there.
        if ((n0 - a.missingNewline() < p) != (n1 - b.missingNewline() < p))
            --p;
        while (p != 0 && a[p - 1] != '\n')
            --p;
        m_sides[0].middleBegin = m_sides[1].middleBegin = p;

        std::size_t p0 = n0, p1 = n1;
        if (a.missingNewline() == b.missingNewline()) {
            std::size_t stop = p + (n0 < n1 ? 0 : n0 - n1);
            while (p0 != stop) {
                --p0;
                --p1;
                if (a[p0] != b[p1]) {
                    ++p0;
                    ++p1;
                    stop = p0;
                    break;
                }
            }
            const bool atLineStarts = (p0 == 0 || a[p0 - 1] == '\n') && (p1 == 0 || b[p1 - 1] == '\n');
            if (!atLineStarts && p0 != n0)
                while (a[p0++] != '\n') {
                }
            p1 += p0 - stop;
        }
        m_sides[0].middleEnd = p0;
        m_sides[1].middleEnd = p1;
    }

    // The middle's lines, and a class number per line shared by equal lines of both texts.
    void classifyLines()
    {
        std::unordered_map<std::string_view, Index> classOf;
        classOf.reserve(m_sides[0].middleEnd - m_sides[0].middleBegin < 64 ? 64 : 1024);
        for (Side& side : m_sides) {
            const std::string_view raw = side.text.text();
            for (std::size_t at = side.middleBegin; at < side.middleEnd;) {
                std::size_t end = at;
                while (side.text[end] != '\n')
                    ++end;
                ++end;
                side.lines.push_back(raw.substr(at, std::min(end, raw.size()) - at));
                at = end;
            }
            side.classes.reserve(side.lines.size());
            for (const std::string_view line : side.lines)
                side.classes.push_back(
                    classOf.emplace(line, static_cast<Index>(classOf.size()) + 1).first->second);
            side.changedFlags.assign(side.lines.size() + 2, 0);
            side.changed = side.changedFlags.data() + 1;
        }
        m_classCount = static_cast<Index>(classOf.size()) + 1;
    }

    // Lines that match nothing in the other text are changes without a search; lines that
    // match very many are set aside too when they sit inside a run of such lines.
    void discardConfusingLines()
    {
        std::vector<Index> counts[2];
        for (int f = 0; f < 2; ++f) {
            counts[f].assign(static_cast<std::size_t>(m_classCount), 0);
            for (const Index c : m_sides[f].classes)
                ++counts[f][static_cast<std::size_t>(c)];
        }
        std::vector<char> discards[2];
        for (int f = 0; f < 2; ++f) {
            const Side& side = m_sides[f];
            const std::vector<Index>& other = counts[1 - f];
            // Provisionally discardable: more matches than about the square root of the lines.
            std::size_t many = 5;
            for (std::size_t tem = side.lines.size() / 64; (tem >>= 2) > 0;)
                many *= 2;
            discards[f].assign(side.lines.size(), 0);
            for (std::size_t i = 0; i < side.lines.size(); ++i) {
                const Index matches = other[static_cast<std::size_t>(side.classes[i])];
                if (matches == 0)
                    discards[f][i] = 1;
                else if (matches > static_cast<Index>(many))
                    discards[f][i] = 2;
            }
            keepProvisionalsInRuns(discards[f]);
        }
        for (int f = 0; f < 2; ++f) {
            Side& side = m_sides[f];
            for (Index i = 0; i < side.lineCount(); ++i) {
                if (discards[f][static_cast<std::size_t>(i)] == 0) {
                    side.kept.push_back(side.classes[static_cast<std::size_t>(i)]);
                    side.keptAt.push_back(i);
                } else {
                    side.changed[i] = 1;
                }
            }
        }
    }

    // A provisional discard (2) stands only inside a run of discards that starts and ends with
    // a line matching nothing (1), where provisionals are few and in short stretches, and not
    // near the run's ends.
    static void keepProvisionalsInRuns(std::vector<char>& discards)
    {
        const Index end = static_cast<Index>(discards.size());
        char* const d = discards.data();
        for (Index i = 0; i < end; ++i) {
            if (d[i] == 2) {
                d[i] = 0;
                continue;
            }
            if (d[i] == 0)
                continue;
            Index j = i;
            Index provisional = 0;
            for (; j < end && d[j] != 0; ++j)
                provisional += d[j] == 2;
            while (j > i && d[j - 1] == 2) {
                d[--j] = 0;
                --provisional;
            }
            const Index length = j - i;
            if (provisional * 4 > length) {
                while (j > i)
                    if (d[--j] == 2)
                        d[j] = 0;
                continue;
            }
            // Stretches of `minimum` or more provisionals (about the square root of a quarter
            // of the run) are cancelled.
            Index minimum = 1;
            for (Index tem = length >> 2; 0 < (tem >>= 2);)
                minimum <<= 1;
            ++minimum;
            Index consec = 0;
            for (j = 0; j < length; ++j) {
                if (d[i + j] != 2)
                    consec = 0;
                else if (minimum == ++consec)
                    j -= consec;
                else if (minimum < consec)
                    d[i + j] = 0;
            }
            // From each end, provisionals are cancelled up to three discards in a row, or the
            // first line matching nothing at least 8 lines in.
            const auto trimEnd = [&](Index first, Index step) {
                Index row = 0;
                for (Index k = 0; k < length; ++k) {
                    char& flag = d[first + k * step];
                    if (k >= 8 && flag == 1)
                        break;
                    if (flag == 2) {
                        row = 0;
                        flag = 0;
                    } else if (flag == 0) {
                        row = 0;
                    } else {
                        ++row;
                    }
                    if (row == 3)
                        break;
                }
            };
            trimEnd(i, 1);
            i += length - 1;
            trimEnd(i, -1);
        }
    }

    void compareKeptLines()
    {
        const Index nx = static_cast<Index>(m_sides[0].kept.size());
        const Index ny = static_cast<Index>(m_sides[1].kept.size());
        Index diagonals = nx + ny + 3;
        m_diagonals.assign(static_cast<std::size_t>(diagonals) * 2, 0);
        m_forward = m_diagonals.data() + ny + 1;
        m_backward = m_forward + diagonals;
        // Past about the square root of the size (4096 at least) a search settles for a
        // partition that is good rather than best.
        m_tooExpensive = 1;
        for (; diagonals != 0; diagonals >>= 2)
            m_tooExpensive <<= 1;
        m_tooExpensive = std::max<Index>(4096, m_tooExpensive);
        compareSequences(0, nx, 0, ny, false);
    }

    void compareSequences(Index xoff, Index xlim, Index yoff, Index ylim, bool findMinimal)
    {
        const Index* const xv = m_sides[0].kept.data();
        const Index* const yv = m_sides[1].kept.data();
        while (xoff < xlim && yoff < ylim && xv[xoff] == yv[yoff]) {
            ++xoff;
            ++yoff;
        }
        while (xoff < xlim && yoff < ylim && xv[xlim - 1] == yv[ylim - 1]) {
            --xlim;
            --ylim;
        }
        if (xoff == xlim) {
            for (; yoff < ylim; ++yoff)
                m_sides[1].changed[m_sides[1].keptAt[static_cast<std::size_t>(yoff)]] = 1;
        } else if (yoff == ylim) {
            for (; xoff < xlim; ++xoff)
                m_sides[0].changed[m_sides[0].keptAt[static_cast<std::size_t>(xoff)]] = 1;
        } else {
            const Partition part = middleSnake(xoff, xlim, yoff, ylim, findMinimal);
            compareSequences(xoff, part.xmid, yoff, part.ymid, part.loMinimal);
            compareSequences(part.xmid, xlim, part.ymid, ylim, part.hiMinimal);
        }
    }

    // The middle snake of the forward and backward searches of the shortest edit (diagonal d
    // holds x - y); past the cut-off, the diagonal that got furthest.
    Partition middleSnake(Index xoff, Index xlim, Index yoff, Index ylim, bool findMinimal)
    {
        Index* const fd = m_forward;
        Index* const bd = m_backward;
        const Index* const xv = m_sides[0].kept.data();
        const Index* const yv = m_sides[1].kept.data();
        const Index dmin = xoff - ylim, dmax = xlim - yoff;
        const Index fmid = xoff - yoff, bmid = xlim - ylim;
        Index fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
        const bool odd = ((fmid - bmid) & 1) != 0;
        constexpr Index kFar = std::numeric_limits<Index>::max();
        fd[fmid] = xoff;
        bd[bmid] = xlim;
        for (Index c = 1;; ++c) {
            if (fmin > dmin)
                fd[--fmin - 1] = -1;
            else
                ++fmin;
            if (fmax < dmax)
                fd[++fmax + 1] = -1;
            else
                --fmax;
            for (Index d = fmax; d >= fmin; d -= 2) {
                const Index tlo = fd[d - 1], thi = fd[d + 1];
                Index x = tlo >= thi ? tlo + 1 : thi;
                Index y = x - d;
                while (x < xlim && y < ylim && xv[x] == yv[y]) {
                    ++x;
                    ++y;
                }
                fd[d] = x;
                if (odd && bmin <= d && d <= bmax && bd[d] <= x)
                    return {x, y, true, true};
            }
            if (bmin > dmin)
                bd[--bmin - 1] = kFar;
            else
                ++bmin;
            if (bmax < dmax)
                bd[++bmax + 1] = kFar;
            else
                --bmax;
            for (Index d = bmax; d >= bmin; d -= 2) {
                const Index tlo = bd[d - 1], thi = bd[d + 1];
                Index x = tlo < thi ? tlo : thi - 1;
                Index y = x - d;
                while (xoff < x && yoff < y && xv[x - 1] == yv[y - 1]) {
                    --x;
                    --y;
                }
                bd[d] = x;
                if (!odd && fmin <= d && d <= fmax && x <= fd[d])
                    return {x, y, true, true};
            }
            if (!findMinimal && c >= m_tooExpensive)
                return furthestDiagonal(xoff, xlim, yoff, ylim, fmin, fmax, bmin, bmax);
        }
    }

    Partition furthestDiagonal(Index xoff, Index xlim, Index yoff, Index ylim, Index fmin, Index fmax,
                               Index bmin, Index bmax) const
    {
        Index fxybest = -1, fxbest = 0;
        for (Index d = fmax; d >= fmin; d -= 2) {
            Index x = std::min(m_forward[d], xlim);
            Index y = x - d;
            if (ylim < y) {
                x = ylim + d;
                y = ylim;
            }
            if (fxybest < x + y) {
                fxybest = x + y;
                fxbest = x;
            }
        }
        Index bxybest = std::numeric_limits<Index>::max(), bxbest = 0;
        for (Index d = bmax; d >= bmin; d -= 2) {
            Index x = std::max(xoff, m_backward[d]);
            Index y = x - d;
            if (y < yoff) {
                x = yoff + d;
                y = yoff;
            }
            if (x + y < bxybest) {
                bxybest = x + y;
                bxbest = x;
            }
        }
        if ((xlim + ylim) - bxybest < fxybest - (xoff + yoff))
            return {fxbest, fxybest - fxbest, true, false};
        return {bxbest, bxybest - bxbest, false, true};
    }

    // Runs of changes that could as well sit elsewhere among equal lines are moved: back to
    // merge with earlier runs, then as far forward as they go, then back to line up with a
    // run of the other text where one corresponds.
    static void shiftBoundaries(Side& side, const Side& otherSide)
    {
        char* const changed = side.changed;
        const char* const otherChanged = otherSide.changed;
        const Index* const classes = side.classes.data();
        const Index end = side.lineCount();
        Index i = 0, j = 0;
        for (;;) {
            while (i < end && !changed[i]) {
                while (otherChanged[j++]) {
                }
                ++i;
            }
            if (i == end)
                return;
            Index start = i;
            while (changed[++i]) {
            }
            while (otherChanged[j])
                ++j;
            Index runLength = 0, corresponding = 0;
            do {
                runLength = i - start;
                while (start != 0 && classes[start - 1] == classes[i - 1]) {
                    changed[--start] = 1;
                    changed[--i] = 0;
                    while (changed[start - 1])
                        --start;
                    while (otherChanged[--j]) {
                    }
                }
                corresponding = otherChanged[j - 1] ? i : end;
                while (i != end && classes[start] == classes[i]) {
                    changed[start++] = 0;
                    changed[i++] = 1;
                    while (changed[i])
                        ++i;
                    while (otherChanged[++j])
                        corresponding = i;
                }
            } while (runLength != i - start);
            while (corresponding < i) {
                changed[--start] = 1;
                changed[--i] = 0;
                while (otherChanged[--j]) {
                }
            }
        }
    }

    static void appendCommand(std::vector<std::uint8_t>& out, char letter, Index line, Index count)
    {
        const std::string command = letter + std::to_string(line) + ' ' + std::to_string(count) + '\n';
        out.insert(out.end(), command.begin(), command.end());
    }

    // Each change between two pairs of matched lines: its deletion, then its insertion with
    // the inserted lines; numbers are lines of the first text counted from 1.
    void writeScript(std::vector<std::uint8_t>& out) const
    {
        const Side& a = m_sides[0];
        const Side& b = m_sides[1];
        const std::string_view before = a.text.text().substr(0, a.middleBegin);
        const Index linesBefore = std::count(before.begin(), before.end(), '\n');
        Index i0 = 0, i1 = 0;
        while (i0 < a.lineCount() || i1 < b.lineCount()) {
            if (a.changed[i0] || b.changed[i1]) {
                const Index line0 = i0, line1 = i1;
                while (a.changed[i0])
                    ++i0;
                while (b.changed[i1])
                    ++i1;
                const Index deleted = i0 - line0, inserted = i1 - line1;
                if (deleted != 0)
                    appendCommand(out, 'd', linesBefore + line0 + 1, deleted);
                if (inserted != 0) {
                    appendCommand(out, 'a', linesBefore + line0 + deleted, inserted);
                    for (Index k = line1; k < i1; ++k) {
                        const std::string_view line = b.lines[static_cast<std::size_t>(k)];
                        out.insert(out.end(), line.begin(), line.end());
                    }
                }
            }
            ++i0;
            ++i1;
        }
    }

    Side m_sides[2];
    Index m_classCount = 0;
    std::vector<Index> m_diagonals;
    Index* m_forward = nullptr;
    Index* m_backward = nullptr;
    Index m_tooExpensive = 0;
};

} // namespace

std::vector<std::uint8_t> diffEditScript(std::string_view from, std::string_view to)
{
    return LineComparison(from, to).script();
}

} // namespace olv::rcs
