// The decompiler on jars nobody here wrote: the top-level classes of Debian's own jars, each
// decompiled with its nested classes into the source "View Formatted" shows and compiled alone
// by javac against the jars (testing/java/CompileEach.java, all in one virtual machine). The
// share that compiles is reported beside procyon's on the same classes. By default a fixed
// sample of two jars keeps the test to seconds; OLV_PEER_FULL_CORPUS=1 in the environment takes
// every top-level class of twelve jars and runs procyon beside.
#include "javaclass/tests/DecompiledSource.h"

#include "testing/JdkToolRuns.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace olv::javaclass {
namespace {

namespace fs = std::filesystem;

const char* const kJars[] = {
    "commons-lang3", "commons-io", "commons-cli",        "guava",   "guice",           "jcommander",
    "jansi",         "jsr305",     "maven-artifact-3.x", "cdi-api", "maven-model-3.x", "aopalliance"};

// The jars a class may name: every jar that the packages of scripts/setup install in
// /usr/share/java once, a versioned copy ("guava-31.1-jre") left out where its unversioned name
// ("guava") is there too.
std::string classPath()
{
    std::set<std::string> stems;
    for (const std::string& path : olv::testing::setupPackageFiles("/usr/share/java/"))
        if (fs::path(path).extension() == ".jar" && fs::path(path).parent_path() == "/usr/share/java")
            stems.insert(fs::path(path).stem().string());
    std::string out;
    for (const std::string& stem : stems) {
        const bool versioned = std::any_of(stems.begin(), stems.end(), [&](const std::string& other) {
            return stem.size() > other.size() + 1 && stem.compare(0, other.size(), other) == 0 &&
                   stem[other.size()] == '-' &&
                   std::isdigit(static_cast<unsigned char>(stem[other.size() + 1]));
        });
        if (!versioned)
            out += (out.empty() ? "/usr/share/java/" : ":/usr/share/java/") + stem + ".jar";
    }
    return out;
}

int countOk(const std::string& answers)
{
    std::istringstream lines(answers);
    int ok = 0;
    for (std::string line; std::getline(lines, line);)
        ok += line == "OK";
    return ok;
}

TEST(DecompilerJarsPeer, TopLevelClassesCompileAgainstTheirJars)
{
    javaclass::testing::registerReaderClasses();
    const bool full = std::getenv("OLV_PEER_FULL_CORPUS") != nullptr;
    const std::size_t perJar = full ? SIZE_MAX : 20;
    std::vector<std::string> jars(std::begin(kJars), std::end(kJars));
    if (!full)
        jars = {"commons-io", "commons-cli"};
    olv::testing::TempDir work;
    const std::string root = work.path().str();
    const std::string cp = classPath();
    std::vector<std::vector<std::string>> compiles = {
        {"javac", "-nowarn", "-d", root + "/harness",
         std::string(OLV_JAVA_TESTING_DIR) + "/CompileEach.java"}};
    std::vector<std::size_t> counts;
    for (const std::string& jar : jars) {
        const std::string jarPath = "/usr/share/java/" + jar + ".jar";
        const std::string base = root + "/" + jar;
        fs::create_directories(base + "/classes");
        olv::testing::runPeer({"unzip", "-q", "-o", jarPath, "*.class", "-d", base + "/classes"});
        std::vector<std::string> tops = javaclass::testing::topLevelClasses(base + "/classes");
        if (tops.size() > perJar)
            tops.resize(perJar);
        counts.push_back(tops.size());
        std::string ours, theirs;
        std::vector<std::string> files = {"procyon", "-o", base + "/procyon"};
        for (const std::string& name : tops) {
            const javaclass::testing::Decompiled d =
                javaclass::testing::decompileFile(base + "/classes/" + name + ".class");
            const fs::path source = base + "/ours/" + name + ".java";
            fs::create_directories(source.parent_path());
            std::ofstream(source, std::ios::binary) << d.source;
            ours += source.string() + "\n";
            theirs += base + "/procyon/" + name + ".java\n";
            files.push_back(base + "/classes/" + name + ".class");
        }
        std::ofstream(base + "/ours.list") << ours;
        std::ofstream(base + "/procyon.list") << theirs;
        compiles.push_back({"java", "-cp", root + "/harness", "CompileEach", jarPath + ":" + cp,
                            base + "/out", base + "/ours.list"});
        if (full) {
            olv::testing::runPeer(files);
            compiles.push_back({"java", "-cp", root + "/harness", "CompileEach", jarPath + ":" + cp,
                                base + "/outProcyon", base + "/procyon.list"});
        }
    }
    const std::vector<olv::testing::PeerResult> results = olv::testing::runJdkTools(compiles);
    ASSERT_EQ(results[0].exitCode, 0) << results[0].err;
    std::size_t at = 1, total = 0, oursOk = 0, theirsOk = 0;
    for (std::size_t j = 0; j < jars.size(); ++j) {
        const int ok = countOk(results[at++].out);
        const int peer = full ? countOk(results[at++].out) : -1;
        total += counts[j];
        oursOk += static_cast<std::size_t>(ok);
        theirsOk += static_cast<std::size_t>(std::max(peer, 0));
        std::cout << jars[j] << ": " << ok << " of " << counts[j] << " top-level classes compile"
                  << (full ? ", procyon " + std::to_string(peer) : std::string()) << "\n";
    }
    const double share = total ? static_cast<double>(oursOk) / static_cast<double>(total) : 0;
    std::cout << "all: " << oursOk << " of " << total << " (" << static_cast<int>(share * 100) << "%)";
    if (full)
        std::cout << ", procyon " << theirsOk << " ("
                  << static_cast<int>(100.0 * static_cast<double>(theirsOk) / static_cast<double>(total))
                  << "%)";
    std::cout << "\n";
    // The sample compiles whole; over every class of the jars the decompiler is ahead of procyon.
    if (full)
        EXPECT_GE(oursOk, theirsOk);
    else
        EXPECT_GE(share, 0.95);
}

} // namespace
} // namespace olv::javaclass
