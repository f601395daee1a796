// Archives made by GNU RCS at test time, for the peer tests of the revision engine.
#pragma once

#include "platform/runtime/FileBytes.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <sstream>
#include <string>
#include <vector>

namespace olv::rcs::testing {

inline const olv::testing::PeerEnv kAlice{{"LOGNAME", "alice"}, {"USER", "alice"}, {"TZ", "UTC"}};
inline const olv::testing::PeerEnv kBob{{"LOGNAME", "bob"}, {"USER", "bob"}, {"TZ", "UTC"}};

// The revisions of rlog's listing, in its order: "number date author state [locker]" each.
inline std::vector<std::string> rlogRevisions(const std::string& log)
{
    std::vector<std::string> out;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("revision ", 0) != 0)
            continue;
        std::string entry = line.substr(9);
        std::string locker;
        if (const auto tab = entry.find("\tlocked by: "); tab != std::string::npos) {
            locker = entry.substr(tab + 12, entry.find(';', tab) - tab - 12);
            entry.resize(tab);
        }
        std::string details;
        std::getline(lines, details); // date: D T;  author: A;  state: S;  [lines: ...]
        const auto field = [&](const std::string& name) {
            const auto at = details.find(name + ": ");
            return at == std::string::npos
                       ? std::string()
                       : details.substr(at + name.size() + 2, details.find(';', at) - at - name.size() - 2);
        };
        for (const char* name : {"date", "author", "state"}) {
            entry += ' ';
            entry += field(name);
        }
        out.push_back(locker.empty() ? entry : entry + " " + locker);
    }
    return out;
}

inline std::string fileText(const String& path)
{
    const auto bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// One working folder with an RCS/ subfolder, and the tools run in it.
class RcsWork {
public:
    RcsWork() { m_dir.mkdir("RCS"); }
    std::string path() const { return m_dir.path().str(); }
    // The full path of an archive.
    std::string archivePath(const std::string& name) const { return path() + "/RCS/" + name + ",v"; }
    void write(const std::string& name, const std::string& content) const
    {
        m_dir.writeBytes(name, std::vector<std::uint8_t>(content.begin(), content.end()));
    }
    std::string run(const std::vector<std::string>& argv, const olv::testing::PeerEnv& env = kAlice) const
    {
        return olv::testing::runPeer(argv, path(), env).out;
    }
    std::string archive(const std::string& name) const { return fileText(m_dir.path("RCS/" + name + ",v")); }

private:
    olv::testing::TempDir m_dir;
};

// An archive of seven revisions: trunk 1.1 (dated 1999) to 1.3, branches 1.2.1 (two
// revisions), 1.2.1.1.1 and 1.2.2, names, locks of two users, an access list, kvl mode. The
// trunk texts hold $Log$, so expanded check-outs show the logs.
inline void makeBranchyArchive(RcsWork& w)
{
    const auto edit = [&](const std::string& text) {
        w.write("f.c", text);
    };
    edit("/* $Log$ */\nline one\nline two\nline three\n");
    w.run(
        {"ci", "-q", "-i", "-t-a description with @ in it", "-d1999/12/31 23:59:59", "-mfirst @ log", "f.c"});
    w.run({"co", "-q", "-l", "f.c"});
    edit("/* $Log$ */\nline one\nline 2\nline three\n");
    w.run({"ci", "-q", "-u", "-nREL_1", "-msecond", "f.c"});
    w.run({"co", "-q", "-l", "f.c"});
    edit("/* $Log$ */\nline one\nline 2\nline three\nline four\n");
    w.run({"ci", "-q", "-u", "-mthird\nwith a second line", "f.c"});
    // A branch of two revisions from 1.2, a nested branch and a second branch.
    w.run({"co", "-q", "-f", "-l1.2", "f.c"});
    edit("branch text\n");
    w.run({"ci", "-q", "-f", "-mbranch @@ one", "f.c"});
    w.run({"co", "-q", "-f", "-l1.2.1.1", "f.c"});
    edit("branch text\nmore\n");
    w.run({"ci", "-q", "-f", "-nBR_TIP", "-mbranch two", "f.c"});
    w.run({"co", "-q", "-f", "-l1.2.1.1", "f.c"});
    edit("nested\n");
    w.run({"ci", "-q", "-f", "-mnested", "f.c"});
    w.run({"co", "-q", "-f", "-l1.2", "f.c"});
    edit("second branch\n");
    w.run({"ci", "-q", "-f", "-msecond branch", "f.c"});
    // alice locks two revisions, bob one.
    w.run({"co", "-q", "-f", "-l1.3", "f.c"});
    w.run({"co", "-q", "-f", "-l1.1", "f.c"});
    w.run({"co", "-q", "-f", "-l1.2.2.1", "f.c"}, kBob);
    w.run({"rcs", "-q", "-abob,carol", "-kkvl", "-nBRANCH:1.2.1", "-b1.2.1", "f.c"});
}

// An archive of 1.1 to 1.<revisions>, made by GNU ci: each revision changes one line of a text
// of width lines, and every seventh adds one. One ci checks in every revision's working file,
// each from a folder of its own, which saves a run per revision. Returns the last revision's text.
inline std::string makeLongArchive(RcsWork& w, const std::string& name, std::size_t width, int revisions)
{
    std::vector<std::string> lines(width);
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i] = "line " + std::to_string(i) + "\n";
    const auto text = [&] {
        std::string t;
        for (const std::string& line : lines)
            t += line;
        return t;
    };
    w.write(name, text());
    w.run({"ci", "-q", "-i", "-t-", "-mr1", name});
    w.run({"rcs", "-q", "-U", name});
    std::vector<std::string> ci{"ci", "-q", "-f", "-mnext"};
    for (int r = 2; r <= revisions; ++r) {
        lines[static_cast<std::size_t>(r * 7) % lines.size()] =
            std::string("changed in ").append(std::to_string(r)) + "\n";
        if (r % 7 == 0)
            lines.insert(lines.begin() + r % 5, "added in " + std::to_string(r) + "\n");
        const std::string work = std::string("r").append(std::to_string(r)) + "/" + name;
        w.write(work, text());
        ci.insert(ci.end(), {work, "RCS/" + name + ",v"});
    }
    w.run(ci);
    return text();
}

} // namespace olv::rcs::testing
