/*
 * Draws an edit script in a text view and takes it away again. A command is a letter, a line
 * number, a blank and a count: "d" marks rows the view already has, "a" inserts the script lines
 * that follow it as read-only rows. Line numbers do not count the inserted rows, so a running
 * shift turns them into rows of the view. Showing and hiding use the same marker object, by which
 * the marked rows are found again.
 */
#include "workspace/ui/RevisionDifferences.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/TextReaders.h"

#include <charconv>
#include <string_view>

namespace olv::workspace {

namespace {

// The decimal number of a whole text, or -1 when it is not one (or does not fit an int).
int decimalOrMinus(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The conversion stops at the first character that is no digit, so "12x" gives 12 with the end
    // short of the text and is refused here.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        return -1;
    return value;
}

} // namespace

ui::RowMarker* revisionDiffMarker()
{
    static const Ref<ui::RowMarker> marker = make<ui::RowMarker>(ui::RowMarker::STYLE_BAR, 0x8000);
    return marker.get();
}

void showRevisionDifferences(ui::TextFileViewer& view, Ref<InputStream> script)
{
    LineNumberReader reader(std::move(script));
    int shift = 0;
    while (!reader.isEndOfFile()) {
        const String line = reader.readLine();
        if (line.isEmpty())
            continue;
        const std::string_view text(line.data(), line.size());
        const auto corrupt = [&] {
            globalCodeModule().messageBox("Corrupt diff command: " + line);
        };
        if (text.size() < 4) {
            corrupt();
            break;
        }
        const std::size_t blank = text.find(' ');
        if (blank == std::string_view::npos || blank < 2)
            break;
        const char letter = text[0];
        if (letter != 'a' && letter != 'd')
            break;
        const int first = decimalOrMinus(text.substr(1, blank - 1));
        const int count = decimalOrMinus(text.substr(blank + 1));
        const int rows = view.getRowCount();
        if (letter == 'd') {
            // Work-file lines n to n + c - 1, as rows after the lines inserted so far.
            const long long from = static_cast<long long>(first) - 1 + shift;
            if (first < 1 || count < 0 || from + count > rows) {
                corrupt();
                break;
            }
            for (int i = 0; i < count; ++i)
                view.addRowMarker(static_cast<int>(from) + i, revisionDiffMarker());
            continue;
        }
        const long long at = static_cast<long long>(first) + shift;
        // Zero is allowed here, unlike for "d": "a0 1" inserts a row before the first one.
        if (first < 0 || count < 0 || at > rows) {
            corrupt();
            break;
        }
        int inserted = 0;
        for (; inserted < count && !reader.isEndOfFile(); ++inserted)
            view.insertReadOnlyRow(static_cast<int>(at) + inserted, reader.readLine());
        // After "a3 2" the shift is 2, so a later "d5 1" marks row 5 - 1 + 2 = 6. Marked rows stay
        // in the view, so "d" leaves the shift alone.
        shift += inserted;
        if (inserted < count)
            break;
    }
    view.repaintMarkers();
}

void hideRevisionDifferences(ui::TextFileViewer& view)
{
    view.deleteInsertedRows();
    view.removeMarker(revisionDiffMarker());
    view.repaintMarkers();
}

} // namespace olv::workspace
