// Edit scripts: the stored form of every revision but the trunk's head. A script is a list
// of command lines, "a N K" (insert the K text lines that follow after base line N) or any
// other letter, normally "d N K" (delete K base lines from line N on), in increasing base
// order. Base lines between commands are copied unchanged.
#pragma once

#include "rcs/LineStreams.h"

#include <string_view>
#include <vector>

namespace olv::rcs {

class EditCommand {
public:
    // Reads a command line (a CR before its end is ignored); true for an insert. Throws
    // ERcsEdit 3 for a malformed line and 4 for numbers above 2147483647.
    bool parse(std::string_view line);
    int getFirstLine() const { return m_first; }
    int getCount() const { return m_count; }

private:
    int m_first = 0;
    int m_count = 0;
};

// Applies a script read from a line stream. Line numbers and counts are checked against
// the base and the script as they are used: nothing is copied, skipped or allocated beyond
// the lines that exist.
class EditScriptApplier {
public:
    explicit EditScriptApplier(LineInputStream* script) : m_script(script) {}

    // The base text through the script into out; with no base, only counts the lines the
    // script inserts and deletes. Either may be null.
    void apply(LineInputStream* base, LineOutputStream* out);
    int getInserted() const { return m_inserted; }
    int getDeleted() const { return m_deleted; }

private:
    LineInputStream* m_script;
    int m_inserted = 0;
    int m_deleted = 0;
};

// A text as views of its lines, each with its LF (the last one may have none), over bytes
// held elsewhere: the form in which revisions are rebuilt in memory.
using TextLines = std::vector<std::string_view>;

void splitLines(std::string_view text, TextLines& lines);
// The same application as EditScriptApplier, with the same checks and errors, over lines
// held in memory; out is replaced.
void applyEditScript(const TextLines& base, const TextLines& script, TextLines& out);

} // namespace olv::rcs
