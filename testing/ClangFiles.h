// Many files through clang's front end, each a translation unit of its own, in as few processes
// as the files allow: a start of clang costs about 0.3 s of processor time (the relocations of
// its libraries), more than reading most headers, and its driver starts the front end anew for
// every file it is given.
#pragma once

#include <string>
#include <vector>

namespace olv::testing {

// Whether clang accepts each file compiled alone with the driver's `options` (as in
// {"clang", "-fsyntax-only", "-w", options..., path}): true where it reports no error.
std::vector<bool> clangAcceptsEach(const std::vector<std::string>& paths,
                                   const std::vector<std::string>& options);

// The front end's command line for files read as the driver would read one with `options`
// (as in {"clang", options..., sample}), each a translation unit of its own: the files' paths
// go at its end. Its output holds each file's in turn; the count of errors runs on from file to
// file with no limit.
std::vector<std::string> clangFrontEndCommand(const std::vector<std::string>& options,
                                              const std::string& sample);

} // namespace olv::testing
