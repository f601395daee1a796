// Reading what a Java tool prints into the project log, line by line as it comes.
//
// Each non-empty line becomes the item parseCompilerLine gives it, grouped under the last
// error: an error or warning item is added through the writer and becomes the group; a note
// is added through the writer and ends the group; any other item goes under the group, or
// through the writer when there is none.
#pragma once

#include "app/actions/ProjectLog.h"

#include "platform/runtime/Process.h"

namespace olv::build {

// Reads the stream to its end; answers the number of non-empty lines. A file name that is not
// absolute is taken relative to `baseFolder` (the tool's working folder) when one is given,
// so that every item names its file by its full path. A null writer only counts.
int readToolOutput(InputStream* in, const app::LogWriter& writer, const String& baseFolder = String());

// The compiler's result: its standard output and error read to their end (readToolOutput),
// then 0 when it exited with 0, else 1. No process or no stream gives 1; no process also
// logs "\tFailed".
int readCompilerOutput(Process* process, const app::LogWriter& writer, const String& baseFolder = String());

} // namespace olv::build
