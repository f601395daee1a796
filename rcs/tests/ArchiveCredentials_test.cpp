// Remembered passwords of archive servers: a file of the owner's alone, ignored when others
// may open it or when it is damaged, and never a password in a workspace file or a log line.
#include "rcs/ArchiveCredentials.h"
#include "rcs/tests/ProjectTestSupport.h"

#include "platform/runtime/FileBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace olv::rcs {
namespace {

using testing::CapturedModule;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Saves, reloads and spoils files of remembered passwords, then looks for the password in whatever
// was written or logged. The credential tests go through save or update to a file and read it back
// with load into a second object, so an answer comes from the file and not from memory.
// CapturedModule and the registry's reporter collect the lines the code under test writes. This
// one password is used throughout, so that a plain search for it can prove its absence.
constexpr const char* kSecret = "Pa55-Word-93";

// The mask drops the file type bits, so a regular file of mode 0600 compares equal to 0600. When
// stat fails, the zeroed struct gives 0 and the test goes on with a recorded failure.
unsigned modeOf(const String& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path.str();
    return st.st_mode & 0777;
}

// Finds the text as one unbroken run of bytes, so binary files can be searched too.
bool holds(const std::vector<std::uint8_t>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(ArchiveCredentials, RememberedPasswordsLiveInTheOwnersFileAlone)
{
    const testing::ScopedSettings settings;
    olv::testing::TempDir dir;
    // Neither settings nor deeper exists yet: save has to make them, and the mode of the inner one
    // is checked below.
    const String file = dir.path("settings/deeper/ArchiveCredentials");
    auto credentials = make<ArchiveCredentials>();
    credentials->update("local", "jim", kSecret, true);
    EXPECT_TRUE(credentials->contains("local", "jim"));
    credentials->save(file);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(dir.path("settings/deeper")), 0700u);

    auto back = make<ArchiveCredentials>();
    back->load(file);
    EXPECT_EQ(back->find("local", "jim"), kSecret);
    // An unknown user and an unknown server both answer an empty string and do not throw.
    EXPECT_EQ(back->find("local", "ann"), "");
    EXPECT_EQ(back->find("remote", "jim"), "");

    // A copy opened to others is ignored, and the line names it without the password.
    ::chmod(file.c_str(), 0644);
    // Captures from here on, so the count of one below belongs to the refused load alone.
    CapturedModule module;
    back->load(file);
    // The same object held jim's password from the first load, so a refused file must also clear
    // what was loaded before.
    EXPECT_FALSE(back->contains("local", "jim"));
    ASSERT_EQ(module.traces.size(), 1u);
    EXPECT_THAT(module.traces[0], HasSubstr(file.str()));
    EXPECT_THAT(module.traces[0], Not(HasSubstr(kSecret)));
    // Written again, it is the owner's alone once more.
    credentials->save(file);
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST(ArchiveCredentials, UpdatesRememberAndForgetThroughTheSettingsFolder)
{
    const testing::ScopedSettings settings;
    auto credentials = make<ArchiveCredentials>();
    credentials->update("local", "jim", kSecret, true);
    credentials->update("local", "ann", "other", true);
    const String file = ArchiveCredentials::getFile();
    // Nothing called save here: update itself wrote the file.
    EXPECT_EQ(modeOf(file), 0600u);
    // Remembering switched off removes jim's entry and leaves ann's in the file.
    credentials->update("local", "jim", String(), false);
    auto back = make<ArchiveCredentials>();
    back->load(file);
    EXPECT_FALSE(back->contains("local", "jim"));
    EXPECT_EQ(back->find("local", "ann"), "other");
    EXPECT_FALSE(holds(readFileBytes(file), kSecret));
}

TEST(ArchiveCredentials, DamagedFilesAreIgnored)
{
    const testing::ScopedSettings settings;
    olv::testing::TempDir dir;
    const String file = dir.path("ArchiveCredentials");
    auto credentials = make<ArchiveCredentials>();
    credentials->update("local", "jim", kSecret, true);
    credentials->save(file);
    const std::vector<std::uint8_t> good = readFileBytes(file);
    std::vector<std::vector<std::uint8_t>> bad = {{}, {1, 0, 0}, {9, 0, 0, 0, 1, 0, 0, 0}};
    // Cuts of 1, 4, 7 and so on bytes, each shorter than the whole, so every one of these files
    // ends too early.
    for (std::size_t cut = 1; cut < good.size(); cut += 3)
        bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    auto huge = good;
    // Bytes 4 to 7 become a very large number in either byte order, while the length of the file
    // stays right.
    std::fill(huge.begin() + 4, huge.begin() + 8, std::uint8_t{0x7f});
    bad.push_back(huge);
    auto longer = good;
    // A complete file with one byte too many has to be refused as well.
    longer.push_back(0);
    bad.push_back(longer);
    for (const auto& bytes : bad) {
        // Mode 0600 rules out the permission check, so the refusal can come from the content
        // alone.
        writeFileAtomically(file, bytes, 0600);
        CapturedModule module;
        auto back = make<ArchiveCredentials>();
        back->load(file);
        EXPECT_FALSE(back->contains("local", "jim")) << bytes.size();
        EXPECT_THAT(module.traces, Contains(HasSubstr(file.str()))) << bytes.size();
    }
    // A link in the file's place is not followed.
    ::unlink(file.c_str());
    // The link leads to a good file that holds jim's password, so his absence after the load shows
    // that the link was refused.
    const String elsewhere = dir.path("elsewhere");
    credentials->save(elsewhere);
    ASSERT_EQ(::symlink(elsewhere.c_str(), file.c_str()), 0);
    auto back = make<ArchiveCredentials>();
    CapturedModule module;
    back->load(file);
    EXPECT_FALSE(back->contains("local", "jim"));
}

TEST(ArchiveCredentials, NoPasswordReachesTheWorkspaceFileOrTheLog)
{
    registerRcsClasses();
    testing::ProjectFixture fixture;
    std::vector<std::string> reported;
    getProtocolRegistry()->setReporter([&](const String& line) { reported.push_back(line.str()); });
    CapturedModule module;
    auto root = make<RootProject>("$/", nullptr);
    // The unknown server makes the registry report a line, which gives the search of the log below
    // something to look through.
    root->setServer("no such server", "jim", kSecret);
    root->setServer(fixture.server(), "jim", kSecret);
    ASSERT_TRUE(root->getRootArchive());
    // The project does hold the password in memory when it is saved, so its absence from the file
    // is the work of saveObject.
    EXPECT_EQ(root->getPassword(), kSecret);
    const String file = fixture.work().path("bound.olw");
    root->saveObject(file);
    // The registry outlives this test, while the reporter refers to a local vector, so it is taken
    // out before that goes.
    getProtocolRegistry()->setReporter(nullptr);

    EXPECT_FALSE(holds(readFileBytes(file), kSecret));
    EXPECT_FALSE(reported.empty()) << "the unknown server was reported";
    for (const auto* lines : {&reported, &module.traces, &module.boxes})
        for (const std::string& line : *lines)
            EXPECT_THAT(line, Not(HasSubstr(kSecret)));
}

// Records the login it is asked to open with, and opens nothing.
class LoginRecorder : public Extends<LoginRecorder, ProtocolHandler> {
public:
    static constexpr const char* s_className = "TestLoginRecorder";
    // Null tells the caller that no server was opened; the login is kept as one word, such as
    // "jim:typed".
    Ref<ServerObject> openWithLogin(ServerInfo*, const String& userName, const String& password) override
    {
        logins.push_back(userName.str() + ":" + password.str());
        return nullptr;
    }
    std::vector<std::string> logins;
};

TEST(ArchiveCredentials, ARememberedPasswordOpensTheServerInALaterSession)
{
    registerRcsClasses();
    const testing::ScopedSettings settings;
    auto recorder = make<LoginRecorder>();
    getProtocolRegistry()->registerHandler("recorded", recorder);
    ServerRegistry* servers = getProtocolRegistry()->getServerRegistry();
    ServerInfo* server = servers->addServer("recorded-server", "recorded://host/archives");
    // Goes to the process-wide credentials, whose file lies in the scoped settings folder set up
    // above.
    ArchiveCredentials::global().update("recorded-server", "jim", kSecret, true);

    auto root = make<RootProject>("$/", nullptr);
    // An empty password lets the remembered one step in; a typed one, as in the next call, takes
    // precedence over it.
    root->setServer("recorded-server", "jim", String());
    root->setServer("recorded-server", "jim", "typed");
    EXPECT_EQ(recorder->logins, (std::vector<std::string>{"jim:" + std::string(kSecret), "jim:typed"}));

    // Credentials and server list are shared by the whole process, so both entries are taken back
    // for the tests that follow.
    ArchiveCredentials::global().update("recorded-server", "jim", String(), false);
    servers->removeServer(server);
}

} // namespace
} // namespace olv::rcs
