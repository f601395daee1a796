// The comparison of a work file with an archived revision, drawn in a text view: the edit
// script that turns the revision into the work text ("diff -n" of the revision against the
// work file) is read command by command; work-file rows the revision lacks get the marker, and
// revision lines the work file lacks go in as read-only rows at their place.
#pragma once

#include "platform/runtime/Streams.h"
#include "platform/ui/TextFileViewer.h"

namespace olv::workspace {

// The marker of work-file rows the compared revision lacks.
ui::RowMarker* revisionDiffMarker();

// Shows the script's differences in the view, which shows the work text. A command that does
// not fit the text stops the showing with "Corrupt diff command: " and the command in a message
// box; what was shown before it stays.
void showRevisionDifferences(ui::TextFileViewer& view, Ref<InputStream> script);

// Takes away what showRevisionDifferences added; other markers (breakpoints) stay.
void hideRevisionDifferences(ui::TextFileViewer& view);

} // namespace olv::workspace
