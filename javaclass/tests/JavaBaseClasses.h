// The class files of the JDK's java.base, taken from its lib/modules by jimage.
#pragma once

#include "javaclass/tests/JdkHome.h"

#include "testing/JdkToolRuns.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace olv::javaclass::testing {

// In path order, from one run of jimage shared by the tests of the run, which only read them:
// each run starts a virtual machine and writes thousands of files.
inline const std::vector<std::filesystem::path>& javaBaseClassFiles()
{
    static const olv::testing::TempDir dir;
    static const std::vector<std::filesystem::path> files = [] {
        std::vector<std::string> jimage = olv::testing::quickJdkTool("jimage");
        jimage.insert(jimage.end(),
                      {"extract", "--dir", dir.path().str(), "--include", "regex:/java.base/.*\\.class",
                       (jdkHome() / "lib" / "modules").string()});
        olv::testing::runPeer(jimage);
        return classFilesBelow(dir.path().str());
    }();
    return files;
}

} // namespace olv::javaclass::testing
