#include "testing/JdkToolRuns.h"

#include "testing/TempDir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace olv::testing {

namespace {

// The quick first compiler alone and one collector thread: a test's runs end long before the
// optimising compiler would repay its work, and the tools' results do not depend on it.
const std::vector<std::string> kQuickJvmOptions = {"-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC"};

// ToolRuns compiled once in a folder of the build tree named by a hash of its source: java run
// on the source compiles it at every start, which costs more processor time than most runs of
// the tools. A changed source names another folder; a failed compile keeps nothing.
std::string toolRunsClasses()
{
    namespace fs = std::filesystem;
    const std::string source = OLV_JAVA_TESTING_DIR "/ToolRuns.java";
    std::ifstream in(source, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty())
        throw std::runtime_error("runJdkTools: cannot read " + source);
    const fs::path folder = fs::path(OLV_JAVA_CLASSES_DIR) / std::to_string(std::hash<std::string>()(text));
    if (fs::exists(folder))
        return folder.string();
    const TempDir dir;
    std::vector<std::string> javac = quickJdkTool("javac");
    javac.insert(javac.end(), {"-nowarn", "-d", dir.path("classes").str(), source});
    const PeerResult compiled = runPeerRaw(javac);
    if (compiled.exitCode != 0)
        throw std::runtime_error("runJdkTools: javac failed on " + source + ": " + compiled.err);
    // Made beside the folder and renamed to it: a test running at the same time finds the
    // folder whole or not at all.
    fs::create_directories(folder.parent_path());
    const fs::path part = folder.string() + "." + std::to_string(::getpid());
    fs::copy(dir.path("classes").str(), part, fs::copy_options::recursive);
    std::error_code taken;
    fs::rename(part, folder, taken);
    if (taken)
        fs::remove_all(part);
    return folder.string();
}

} // namespace

std::vector<PeerResult> runJdkTools(const std::vector<std::vector<std::string>>& commands,
                                    const std::string& cwd)
{
    std::string runs;
    for (const std::vector<std::string>& command : commands) {
        for (std::size_t i = 0; i < command.size(); ++i) {
            if (command[i].find_first_of("\t\n\r") != std::string::npos)
                throw std::runtime_error("runJdkTools: an argument holds a tab or a line end: " + command[i]);
            runs += (i ? "\t" : "") + command[i];
        }
        runs += "\n";
    }
    TempDir dir;
    dir.write("runs.txt", String(runs));
    std::vector<std::string> argv = {"java"};
    argv.insert(argv.end(), kQuickJvmOptions.begin(), kQuickJvmOptions.end());
    argv.insert(argv.end(), {"-cp", toolRunsClasses(), "ToolRuns", dir.path("runs.txt").str()});
    const PeerResult java = runPeerRaw(argv, cwd);
    if (java.exitCode != 0)
        throw std::runtime_error("runJdkTools: java failed: " + java.err);
    std::vector<PeerResult> results;
    std::size_t at = 0;
    const std::string& text = java.out;
    while (results.size() < commands.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            throw std::runtime_error("runJdkTools: " + std::to_string(results.size()) + " of " +
                                     std::to_string(commands.size()) + " runs reported: " + java.err);
        PeerResult result;
        std::size_t outBytes = 0, errBytes = 0;
        if (std::sscanf(text.substr(at, end - at).c_str(), "%d %zu %zu", &result.exitCode, &outBytes,
                        &errBytes) != 3 ||
            outBytes + errBytes > text.size() - end - 1)
            throw std::runtime_error("runJdkTools: unreadable report: " + text.substr(at, end - at));
        result.out = text.substr(end + 1, outBytes);
        result.err = text.substr(end + 1 + outBytes, errBytes);
        at = end + 1 + outBytes + errBytes;
        results.push_back(std::move(result));
    }
    return results;
}

std::vector<std::string> quickJdkTool(const std::string& tool)
{
    std::vector<std::string> argv = {tool};
    for (const std::string& option : kQuickJvmOptions)
        argv.push_back("-J" + option);
    return argv;
}

std::vector<std::string> quickJava()
{
    std::vector<std::string> argv = {"java"};
    argv.insert(argv.end(), kQuickJvmOptions.begin(), kQuickJvmOptions.end());
    return argv;
}

std::string withoutPoolIndexes(const std::string& listing)
{
    // A plain scan: std::regex in the tests' unoptimised code took seconds over long listings.
    std::string out;
    out.reserve(listing.size());
    for (std::size_t i = 0; i < listing.size();) {
        std::size_t end = i + 1;
        if (listing[i] == '#')
            while (end < listing.size() && listing[end] >= '0' && listing[end] <= '9')
                ++end;
        if (end == i + 1) {
            out += listing[i++];
            continue;
        }
        while (end < listing.size() && listing[end] == ' ')
            ++end;
        out += "# ";
        i = end;
    }
    return out;
}

} // namespace olv::testing
