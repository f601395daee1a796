// Runs an outside tool (gzip, ci, javac, objdump, ...) for a test: no shell, its own
// environment additions, standard input given as text, output and exit status collected.
#pragma once

#include "platform/runtime/String.h"

#include <string>
#include <utility>
#include <vector>

namespace olv::testing {

struct PeerResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

using PeerEnv = std::vector<std::pair<std::string, std::string>>;

// Debian's own Python, by its path: it imports the packaged modules the peers use (pygments,
// PIL, psd-tools, olefile), and a python3 first on PATH may be a version manager's shim, which
// costs more processor time than the script it starts.
inline constexpr const char* kPython = "/usr/bin/python3";

// Runs the program (found on PATH) in `cwd` (empty: the current folder). Throws
// std::runtime_error when it cannot be started, so a missing peer fails the test.
PeerResult runPeerRaw(const std::vector<std::string>& argv, const std::string& cwd = {},
                      const PeerEnv& env = {}, const std::string& input = {});

// The same, and fails the current test (printing the tool's error output) when the tool
// exits with anything but 0.
PeerResult runPeer(const std::vector<std::string>& argv, const std::string& cwd = {}, const PeerEnv& env = {},
                   const std::string& input = {});

// The files that the named Debian packages installed (as dpkg lists them) under `folder` (the whole
// path when empty), sorted; links to files count as files. A peer corpus taken from packages that
// scripts/setup installs stays the same whatever else the machine holds. A package that is not
// installed fails the current test.
std::vector<std::string> packageFiles(const std::vector<std::string>& packages,
                                      const std::string& folder = {});

// The packages that scripts/setup installs, as its list names them.
const std::vector<std::string>& setupPackages();

// packageFiles of every package that scripts/setup installs, and of those they depend on (listed
// once a run), under `folder`: the corpus of a peer test that reads a whole system folder,
// /usr/share/doc, /etc and the like.
std::vector<std::string> setupPackageFiles(const std::string& folder);

} // namespace olv::testing
