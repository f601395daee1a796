// Runs of the JDK's tools (javac, javap, ...) for a test, all in one Java process
// (testing/java/ToolRuns.java): each virtual machine a test starts costs seconds of processor
// time, more than most runs of the tools themselves.
#pragma once

#include "testing/Peer.h"

#include <string>
#include <vector>

namespace olv::testing {

// Each command ({"javac", "-d", "out", "A.java"}) runs as the tool would, in `cwd` (empty: the
// current folder); the results are in the order of the commands. {"java", "-cp", path, class,
// arguments...} runs a program's main in that process, in a class loader of its own, with the
// output and exit status of a java of its own; its main's end ends its run. Throws std::runtime_error
// when Java cannot run them or an argument holds a tab or a line end.
std::vector<PeerResult> runJdkTools(const std::vector<std::vector<std::string>>& commands,
                                    const std::string& cwd = {});

// The start of a command line for a JDK tool (javac, javap) run on its own, whose virtual
// machine keeps to the quick first compiler and one collector thread, as runJdkTools' does.
std::vector<std::string> quickJdkTool(const std::string& tool);

// The start of a command line for java itself with the same options, for a program whose
// results do not depend on the optimising compiler either.
std::vector<std::string> quickJava();

// javap's listing with each constant-pool index and the blanks after it ("#12   ") written "# ",
// so that listings of classes whose pools are ordered otherwise compare equal.
std::string withoutPoolIndexes(const std::string& listing);

} // namespace olv::testing
