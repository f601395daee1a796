// jdb's replies cut into the debugger's records. Each parser takes the reply's items (one per
// non-empty line, the prompt last) and understands both the forms jdb printed of old and those of
// jdb 17; lines of other shapes are skipped (they stay in the log), and a reply cut short gives
// the records that parsed.
//
//   where:   "  [1] p.Hello.square (Hello.java:4)"
//   threads: "Group main:" headings, then "  (java.lang.Thread)1   main   running (at breakpoint)"
//            (of old "  (java.lang.Thread)0x1 main, running")
//   locals:  "x = 7" and "args = instance of java.lang.String[0] (id=414)" under "Method
//            arguments:" and "Local variables:" (of old indented, without the headings)
//   dump:    " p = {", "name: value" lines, "}" (of old "p = instance of P(id=5)" and field
//            lines up to "}"); "Name unknown:" anywhere in the first line gives no record
//   stop:    "thread=main", Hello.square(), line=4 bci=4 (of old thread=main, Hello.square,
//            line=4, bci=4), with or without the quotes, "()" and the comma before "bci=".
#pragma once

#include "build/debugger/DebuggerModel.h"

#include <vector>

namespace olv::build {

// The texts of a reply's items.
std::vector<String> replyLines(const VectorObject* items);

// The frames of a "where" reply; none when the reply has no lines, an empty list when none is a
// frame.
Ref<ObjectGroup> parseCallStack(const std::vector<String>& lines);
// JavaThreadData records of a "threads" reply; none for no lines.
Ref<ObjectGroup> parseThreads(const std::vector<String>& lines);
// Variable records of a "locals" reply; none for no lines.
Ref<ObjectGroup> parseLocals(const std::vector<String>& lines);
// The record of a "dump" reply, or none.
Ref<VarDataBase> parseDump(const std::vector<String>& lines);
// One variable line; for an object, the lines after `at` up to one starting with "}" become
// its fields (each parsed without following lines). None when the line is no variable.
Ref<VarDataBase> parseVariable(const String& line, VarName* parent,
                               const std::vector<String>* following = nullptr, std::size_t at = 0);
// A stop line ("thread=..." after the event's name); none when it is not one.
Ref<SuspendedState> parseStopLine(const String& text);

} // namespace olv::build
