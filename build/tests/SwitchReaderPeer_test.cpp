// The option records' round trip on project files nobody here wrote: every configuration of the
// Visual C++ 6 projects the SWIG examples ship (read with gzip) is loaded into the records and
// written back; the same switches come back apart from the listed normalisations, and a second
// round trip changes nothing.
#include "build/tests/RoundTripSupport.h"

#include "testing/Peer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace olv::build {
namespace {

using namespace testing::roundtrip;

TEST(SwitchReaderPeer, ProjectsOfTheSwigExamples)
{
    const std::filesystem::path root = "/usr/share/doc/swig4.0-examples/Examples";
    if (!std::filesystem::exists(root))
        GTEST_SKIP() << "swig4.0-examples is not installed";
    testing::registerClasses();
    int projects = 0;
    int targets = 0;
    long long switches = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        if (!path.ends_with(".dsp.gz"))
            continue;
        const ::olv::testing::PeerResult text = ::olv::testing::runPeer({"gzip", "-dc", path});
        const Ref<BuildProject> project = testing::readProject(text.out, "Example");
        ASSERT_TRUE(project) << path;
        ++projects;
        for (int t = 0; t < project->getTargetCount(); ++t, ++targets) {
            BuildTarget& target = *project->getTargetAt(t);
            for (const char* tool : kTools)
                if (const BuildParams* line = getToolLine(target, tool))
                    switches += line->getParamCount();
            checkRoundTrip(target, toolchainKindOf(target), path + ": " + target.getName().str());
        }
    }
    EXPECT_GE(projects, 30);
    RecordProperty("projects", projects);
    RecordProperty("targets", targets);
    RecordProperty("switches", std::to_string(switches));
}

} // namespace
} // namespace olv::build
