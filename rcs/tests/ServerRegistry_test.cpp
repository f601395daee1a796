// The server list and the protocol registry: schemes, the name index, the list shared through
// the module registry and kept between runs, and why a server does not open.
#include "rcs/ArchiveServers.h"

#include "rcs/tests/ArchiveStoreSupport.h"
#include "rcs/tests/RcsDiskSupport.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/FileBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>

namespace olv::rcs {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ScopedEnv;
using testing::ScopedSettings;

std::vector<std::string> namesOf(ServerRegistry& servers)
{
    std::vector<std::string> out;
    for (const Ref<Object>& item : *servers.getServers())
        out.push_back(item->toString().str());
    return out;
}

TEST(ServerRegistry, SchemeIsTheTextBeforeAColonFromIndexThreeOn)
{
    const std::pair<const char*, const char*> cases[] = {
        {"c:/docs/dev/Archives", "file"},
        {"ab:x", "file"},
        {"http://archives:60/src", "http"},
        {"/home/jim/archives", "file"},
        {"sftp://host/x", "sftp"},
        {"abc:", "abc"},
        {":x", "file"},
        {"file:///srv/a", "file"},
        {"", "file"},
    };
    for (const auto& [url, scheme] : cases)
        EXPECT_EQ(ProtocolRegistry::getScheme(url), scheme) << url;
}

TEST(ServerRegistry, IndexFollowsEveryChangeOfTheList)
{
    registerRcsClasses();
    auto servers = make<ServerRegistry>();
    ServerInfo* a = servers->addServer("a", "/a");
    ServerInfo* b = servers->addServer("b", "/b");
    EXPECT_EQ(b->toString(), "b = /b");
    EXPECT_EQ(servers->findServer("a"), a);
    servers->removeServer(a);
    servers->addServer("c", "/c");
    EXPECT_EQ(servers->findServer("a"), nullptr);
    EXPECT_EQ(servers->findServer("c")->m_url, "/c");
    EXPECT_EQ(servers->findServer("b"), b);
    servers->updateServer(b, "bb", "/bb");
    EXPECT_EQ(servers->findServer("b"), nullptr);
    EXPECT_EQ(servers->findServer("bb"), b);
    EXPECT_EQ(servers->findServer("B"), nullptr);
    // An entry that is not in the list changes nothing.
    auto stranger = make<ServerInfo>("c", "/elsewhere");
    servers->removeServer(stranger.get());
    EXPECT_EQ(servers->findServer("c")->m_url, "/c");
    // The servers page edits the list itself: the index is rebuilt when the counts differ.
    servers->getServers()->add(make<ServerInfo>("d", "/d"));
    EXPECT_EQ(servers->findServer("d")->m_url, "/d");
    servers->getServers()->remove(0);
    EXPECT_EQ(servers->findServer("bb"), nullptr);
    EXPECT_EQ(namesOf(*servers), (std::vector<std::string>{"c = /c", "d = /d"}));
}

TEST(ServerRegistry, LocationsHoldingAPasswordAreRefused)
{
    registerRcsClasses();
    auto servers = make<ServerRegistry>();
    try {
        servers->addServer("x", "sftp://jim:Pa55-Word-93@host/archives");
        ADD_FAILURE() << "a password was taken";
    } catch (const IllegalArgumentException& e) {
        EXPECT_THAT(e.getMessage().str(), Not(HasSubstr("Pa55-Word-93")));
    }
    ServerInfo* kept = servers->addServer("y", "sftp://jim@host/archives");
    EXPECT_THROW(servers->updateServer(kept, "y", "sftp://jim:Pa55-Word-93@host/archives"),
                 IllegalArgumentException);
    EXPECT_EQ(kept->m_url, "sftp://jim@host/archives");
    EXPECT_EQ(namesOf(*servers), std::vector<std::string>{"y = sftp://jim@host/archives"});

    EXPECT_TRUE(locationHoldsPassword("sftp://jim:x@host/a"));
    EXPECT_FALSE(locationHoldsPassword("sftp://jim@host:2222/a:b"));
    EXPECT_FALSE(locationHoldsPassword("c:/docs/dev/Archives"));
    EXPECT_EQ(withoutPassword("sftp://jim:x@y@host/a"), "sftp://jim@host/a");
}

TEST(ServerRegistry, NewListHoldsTheUsersArchiveFolderAndTheRemoteHost)
{
    registerRcsClasses();
    {
        const ScopedEnv data("XDG_DATA_HOME", "/srv/data");
        auto servers = make<ServerRegistry>();
        servers->addDefaultServers();
        EXPECT_EQ(namesOf(*servers), (std::vector<std::string>{"local = /srv/data/olvani-vantrel/archives",
                                                               "remote = sftp:///~/archives"}));
    }
    const ScopedEnv relative("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(getDefaultArchiveFolder(),
              globalFileSystem().getHomeFolder() + "/.local/share/olvani-vantrel/archives");
}

TEST(ServerRegistry, SecondModuleFindsTheRegisteredListAndTheListIsKept)
{
    registerRcsClasses();
    const ScopedSettings settings;
    auto first = make<ProtocolRegistry>();
    ServerRegistry* servers = first->getServerRegistry();
    ASSERT_TRUE(servers);
    EXPECT_NE(servers->findServer("local"), nullptr);
    servers->addServer("kept", "/srv/kept");
    auto second = make<ProtocolRegistry>();
    EXPECT_EQ(second->getServerRegistry(), servers);
    EXPECT_EQ(globalModuleRegistry().findRecord<ServerRegistry>().get(), servers);

    // The next run reads the list back from the settings folder.
    globalModuleRegistry().saveRecords();
    ModuleRegistry nextRun;
    nextRun.setSettingsFolder(settings.path());
    const Ref<ServerRegistry> read = nextRun.findRecord<ServerRegistry>();
    ASSERT_TRUE(read);
    EXPECT_EQ(namesOf(*read), namesOf(*servers));
    EXPECT_EQ(read->findServer("kept")->m_url, "/srv/kept");
}

// What a failed open reports: the server is none and one line says why.
class ServerOpening : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRcsClasses();
        m_registry = make<ProtocolRegistry>();
        m_registry->registerHandler("file", make<FileProtocolHandler>());
        m_registry->registerHandler("sftp", make<SftpProtocolHandler>(m_folder.path("ssh")));
        m_registry->setReporter([this](const String& line) { m_lines.push_back(line.str()); });
    }
    ServerRegistry& servers() { return *m_registry->getServerRegistry(); }
    // The one line reported by opening the server, which must give none.
    std::string failure(const String& name, const String& password = String())
    {
        m_lines.clear();
        EXPECT_EQ(m_registry->open(name, "jim", password), nullptr) << name.str();
        EXPECT_EQ(m_lines.size(), 1u) << name.str();
        return m_lines.empty() ? std::string() : m_lines.back();
    }

    ScopedSettings m_settings;
    testing::ArchiveFolder m_folder;
    Ref<ProtocolRegistry> m_registry;
    std::vector<std::string> m_lines;
};

TEST_F(ServerOpening, EveryFailureSaysWhyAndNoPasswordIsShown)
{
    const std::string missing = m_folder.path("nothing-here").str();
    servers().addServer("web", "http://archives:60/src");
    servers().addServer("gone", m_folder.path("nothing-here"));
    servers().addServer("rel", "relative/archives");
    servers().addServer("dots", m_folder.path("a/../b"));
    servers().addServer("far", "file://othermachine/archives");
    m_folder.writeArchive("plain-file", "x");
    servers().addServer("file", m_folder.path("plain-file"));
    // A list changed on disk by hand can hold a password: it is refused and never shown.
    servers().getServers()->add(make<ServerInfo>("pw", "sftp://jim:Pa55-Word-93@127.0.0.1/archives"));

    struct Case {
        const char* server;
        std::string says;
    };
    const Case cases[] = {
        {"nobody", "No archive server named \"nobody\""},
        {"web", "Archive server web: no handler for the scheme \"http\" of http://archives:60/src"},
        {"gone", "Archive server gone: There is no folder " + missing},
        {"rel", "Archive server rel: The folder relative/archives is not an absolute path"},
        {"dots", "has an empty, \".\" or \"..\" part"},
        {"far", "names another machine"},
        {"file", "is not a folder"},
        {"pw", "Archive server pw: A location must not hold a password"},
        {"remote", "Archive server remote: no host set for server remote"},
    };
    for (const Case& c : cases) {
        const std::string line = failure(c.server, "Pa55-Word-93");
        EXPECT_THAT(line, HasSubstr(c.says));
        EXPECT_THAT(line, Not(HasSubstr("Pa55-Word-93")));
    }
    // An empty name names no server: nothing to open and nothing to say.
    m_lines.clear();
    EXPECT_EQ(m_registry->open(""), nullptr);
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(ServerOpening, FolderOfThisMachineOpensAsTheTreesRoot)
{
    m_folder.writeArchive("w/RCS/a.c,v", testing::twoRevisionArchive());
    servers().addServer("here", "file://" + m_folder.path());
    const Ref<ServerObject> server = m_registry->open("here");
    ASSERT_TRUE(server);
    RootArchiveSet* root = server->m_rootArchive.get();
    EXPECT_EQ(root->toString(), "$/");
    EXPECT_EQ(root->getPath(), m_folder.path());
    EXPECT_TRUE(root->getStore());
    EXPECT_NE(root->findDataFileByPath("/w/RCS/a.c"), nullptr);
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(ServerOpening, UsersOwnArchiveFolderIsMadePrivateOnFirstUse)
{
    const ScopedEnv data("XDG_DATA_HOME", m_folder.path("data").str());
    servers().updateServer(servers().findServer("local"), "local", getDefaultArchiveFolder());
    const Ref<ServerObject> server = m_registry->open("local");
    ASSERT_TRUE(server) << (m_lines.empty() ? "" : m_lines.back());
    struct stat st {};
    ASSERT_EQ(::stat(getDefaultArchiveFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Any other missing folder is not made.
    servers().addServer("other", m_folder.path("data/other"));
    EXPECT_THAT(failure("other"), HasSubstr("There is no folder"));
}

TEST(ServerRegistry, DamagedSavedListsLoadOrFailCleanly)
{
    registerRcsClasses();
    const ScopedSettings settings;
    auto servers = make<ServerRegistry>();
    servers->addDefaultServers();
    servers->addServer("team", "sftp://jim@archives.example.org:2222/srv/rcs");
    servers->addServer("mine", "/home/jim/archives");
    const String file = settings.path() + "/list.settings";
    servers->saveObject(file);
    const std::vector<std::uint8_t> bytes = readFileBytes(file);

    std::mt19937 random(5656);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> damaged = bytes;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes && !damaged.empty(); ++i) {
            const std::size_t at = random() % damaged.size();
            if (random() % 6 == 0)
                damaged.resize(at);
            else
                damaged[at] = static_cast<std::uint8_t>(random());
        }
        try {
            // Read as loadObject reads the saved file, from memory: one disk write per round
            // would make the test slow for nothing.
            Archive in(file, damaged);
            const Ref<ServerRegistry> read = ref_cast<ServerRegistry>(in.readObject("ServerRegistry"));
            if (!read)
                continue;
            for (const Ref<Object>& item : *read->getServers()) {
                auto* server = dynamic_cast<ServerInfo*>(item.get());
                ASSERT_TRUE(server);
                EXPECT_FALSE(locationHoldsPassword(server->m_url));
                EXPECT_EQ(read->findServer(server->m_name) != nullptr, true);
            }
        } catch (const Throwable&) {
        }
    }
}

} // namespace
} // namespace olv::rcs
