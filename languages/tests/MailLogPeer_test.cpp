// The mail and web-log parsers beside outside tools.
// - Mail: python3's email package (BytesParser) on seeded messages (folded Received chains,
//   encoded words, multipart, long and odd headers, an mbox of 1,000 messages split per message
//   with their "From " lines) and on the mboxes Debian installs: header names, order and
//   unfolded values agree.
// - Logs: goaccess and awk on a seeded W3C extended log of every field with a second "#Fields:"
//   layout mid-file: total hits, hits per client address, per URI, per status and per referring
//   host equal both, counted from the statistics tree; "Pages", "Images" and "Other" equal
//   awk's grouping by extension. IPv6 clients are left without address (one node named with
//   the empty text), so only their sum is compared.
#include "languages/tests/LanguageParse.h"

#include "languages/mail/WebLogStatistics.h"

#include "platform/runtime/FileBytes.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace olv::languages {
namespace {

using namespace olv::languages::testing;
using olv::testing::runPeer;
using olv::testing::TempDir;

const std::string kScripts = OLV_LANGUAGES_TESTS_DIR;

std::string readText(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class EmailParserPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerLanguages(); }
};

TEST_F(EmailParserPeer, HeadersAgreeWithPythonsEmailParser)
{
    const TempDir dir;
    std::vector<std::string> generate = {olv::testing::kPython, kScripts + "/mail_peer.py", "generate",
                                         dir.path("mail").str(), "132"};
    // The mailboxes and messages that the packages of scripts/setup install with their
    // documentation.
    std::vector<std::string> messages;
    for (const std::string& path : olv::testing::setupPackageFiles("/usr/share/doc/")) {
        const std::string extension = std::filesystem::path(path).extension().string();
        if (extension == ".mbox")
            generate.push_back(path);
        else if (extension == ".eml")
            messages.push_back(path);
    }
    runPeer(generate);
    for (std::size_t i = 0; i < messages.size(); ++i)
        std::filesystem::copy_file(messages[i],
                                   dir.path("mail").str() + "/eml" + std::to_string(i) + ".mail");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path("mail").str()))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 1200U);
    std::vector<std::string> headers = {olv::testing::kPython, kScripts + "/mail_peer.py", "headers"};
    headers.insert(headers.end(), files.begin(), files.end());
    const std::string expected = runPeer(headers).out;
    std::string got;
    for (const std::string& file : files)
        got += "== " + file + "\n" + headerLines(*parseMail(readText(file)));
    std::istringstream want(expected);
    std::istringstream have(got);
    std::string a;
    std::string b;
    int differences = 0;
    std::string current;
    while (std::getline(want, a)) {
        if (!std::getline(have, b))
            b = "(end)";
        if (a.starts_with("== "))
            current = a;
        if (a != b && ++differences <= 5)
            ADD_FAILURE() << current << "\n  python: " << a << "\n  ours:   " << b;
    }
    EXPECT_EQ(differences, 0);
    std::cout << files.size() << " messages, their headers as python's email package reads them\n";
}

// The counts of a tree's subtree: its records.
int recordsUnder(Object* node)
{
    if (asKindOf<LogObject>(node))
        return 1;
    int count = 0;
    if (auto* vector = asKindOf<VectorObject>(node))
        for (const Ref<Object>& entry : vector->items())
            count += recordsUnder(entry.get());
    return count;
}

std::map<std::string, long> countsOf(const std::string& lines)
{
    std::map<std::string, long> counts;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        const std::size_t blank = line.rfind(' ');
        if (blank != std::string::npos)
            counts[line.substr(0, blank)] = std::stol(line.substr(blank + 1));
    }
    return counts;
}

// The keys whose counts differ, each as "key: ours / theirs".
std::string differences(const std::map<std::string, long>& ours, const std::map<std::string, long>& theirs)
{
    std::string out;
    std::map<std::string, std::pair<long, long>> all;
    for (const auto& [key, n] : ours)
        all[key].first = n;
    for (const auto& [key, n] : theirs)
        all[key].second = n;
    for (const auto& [key, pair] : all)
        if (pair.first != pair.second)
            out += key + ": " + std::to_string(pair.first) + " / " + std::to_string(pair.second) + "\n";
    return out;
}

class WebLogPeer : public EmailParserPeer {};

TEST_F(WebLogPeer, StatisticsAgreeWithGoaccessAndAwk)
{
    const TempDir dir;
    const std::string log = dir.path("access.log").str();
    const std::string script = kScripts + "/weblog_peer.py";
    runPeer({olv::testing::kPython, script, "generate", log, "132", "20000"});
    std::map<std::string, long> awk = countsOf(runPeer({olv::testing::kPython, script, "awk", log}).out);
    std::map<std::string, long> goaccess =
        countsOf(runPeer({olv::testing::kPython, script, "goaccess", log, dir.path().str()}).out);

    const Ref<ObjectLog> parsed = parseLog(readText(log));
    const Ref<VectorObject> top = buildWebLogStatistics(*parsed);
    std::map<std::string, long> ours;
    ours["hits"] = asKindOf<ObjectVector>(top->get(0))->size();
    for (const Ref<Object>& hit : parsed->getHits().items())
        ++ours["status " + std::to_string(asKindOf<LogObject>(hit.get())->getStatus())];
    for (const Ref<Object>& visit : asKindOf<ObjectVector>(top->get(1))->items())
        ours["client " + visit->toString().str()] = recordsUnder(visit.get());
    for (int kind = 2; kind <= 4; ++kind) {
        auto* category = asKindOf<ObjectVector>(top->get(kind));
        ours["kind " + category->getName().str()] = recordsUnder(category);
        for (const Ref<Object>& uri : category->items())
            ours["uri " + uri->toString().str()] = recordsUnder(uri.get());
    }
    for (const Ref<Object>& referer : asKindOf<ObjectVector>(top->get(5))->items()) {
        const std::string name = referer->toString().str();
        if (!name.empty() && name.find("://") == std::string::npos)
            ours["referer " + name] = recordsUnder(referer.get());
    }
    // The peers name each IPv6 client; the log's records leave them without address.
    for (auto* peer : {&awk, &goaccess}) {
        long v6 = 0;
        for (auto it = peer->begin(); it != peer->end();)
            if (it->first.starts_with("client ") && it->first.find(':') != std::string::npos) {
                v6 += it->second;
                it = peer->erase(it);
            } else {
                ++it;
            }
        (*peer)["client "] = v6;
    }
    EXPECT_EQ(differences(ours, awk), "");
    std::erase_if(ours, [](const auto& entry) { return entry.first.starts_with("kind "); });
    EXPECT_EQ(differences(ours, goaccess), "");
    std::cout << ours["hits"] << " requests of " << awk.size() << " counts agree with awk and goaccess\n";
}

} // namespace
} // namespace olv::languages
