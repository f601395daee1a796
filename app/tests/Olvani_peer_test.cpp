// The program as a person starts it: a real window under Xvfb (xvfb-run), a settings folder
// of its own, and "E&xit" sent once the window is shown. Checks the placement kept between
// two starts, a damaged settings file, and the version notice reaching a loopback server.
#include "app/AppClasses.h"
#include "app/HarboSettings.h"
#include "app/VersionNotice.h"
#include "app/WebSiteSettings.h"

#include "net/tests/LoopbackServer.h"

#include "platform/runtime/AddressSanitizer.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include <unistd.h>

namespace olv::app {
namespace {

using olv::testing::TempDir;

class Olvani : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerAppClasses();
    }

    // Starts the program under Xvfb and quits it through "E&xit" once its window is shown;
    // with a limit, under that address-space limit (prlimit, package util-linux).
    olv::testing::PeerResult startAndExit(const std::string& addressSpaceLimit = {})
    {
        // Tests run side by side: each asks for a free display from its own starting number.
        const std::string from = std::to_string(200 + getpid() % 5000);
        std::vector<std::string> argv{"xvfb-run", "-a", "-n", from, OLV_PROGRAM};
        if (!addressSpaceLimit.empty())
            argv.insert(argv.begin(), {"prlimit", "--as=" + addressSpaceLimit, "--"});
        return olv::testing::runPeer(argv, {},
                                     {{"OLVANI_CONFIG_HOME", m_config.path().str()},
                                      {"OLVANI_STARTUP_COMMAND", "57665"},
                                      {"QT_QPA_PLATFORM", "xcb"}});
    }
    // The settings record the program left, read as the next start reads it.
    Ref<HarboSettings> keptSettings()
    {
        ModuleRegistry registry;
        registry.setSettingsFolder(m_config.path());
        return registry.findRecord<HarboSettings>();
    }
    void keep(Ref<Object> record)
    {
        ModuleRegistry registry;
        registry.setSettingsFolder(m_config.path());
        registry.addRecord(std::move(record));
        registry.saveRecords();
    }

    TempDir m_config;
};

// A desktop session or container that limits address space (ulimit -v 4000000): the program
// starts, shows its window and exits as without one.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OLV_THREAD_SANITIZER 1
#endif
#endif

TEST_F(Olvani, StartsUnderAnAddressSpaceLimit)
{
#if defined(OLV_ADDRESS_SANITIZER) || defined(OLV_THREAD_SANITIZER)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
    EXPECT_EQ(startAndExit(std::to_string(4000000L * 1024)).out, "olvani: main window shown\n");
}

TEST_F(Olvani, ExitWritesThePlacementAndTheNextStartUsesIt)
{
    EXPECT_EQ(startAndExit().out, "olvani: main window shown\n");
    Ref<HarboSettings> first = keptSettings();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_x, 50);
    EXPECT_EQ(first->m_y, 20);
    EXPECT_EQ(first->m_width, 880);
    EXPECT_EQ(first->m_height, 680);
    EXPECT_EQ(first->m_strToolbarPos, "West");
    EXPECT_TRUE(first->showToolBar());
    EXPECT_TRUE(first->showStatusBar());

    // The second start places its window by the record, and keeps it so at exit; one that
    // ignored the record would write the first-start values back.
    first->m_x = 130;
    first->m_y = 60;
    first->m_width = 720;
    first->m_height = 520;
    first->m_strToolbarPos = "South";
    first->setShowStatusBar(false);
    keep(first);
    startAndExit();
    Ref<HarboSettings> second = keptSettings();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->m_x, 130);
    EXPECT_EQ(second->m_y, 60);
    EXPECT_EQ(second->m_width, 720);
    EXPECT_EQ(second->m_height, 520);
    EXPECT_EQ(second->m_strToolbarPos, "South");
    EXPECT_TRUE(second->showToolBar());
    EXPECT_FALSE(second->showStatusBar());
}

TEST_F(Olvani, ADamagedSettingsFileStillLetsItStart)
{
    ModuleRegistry registry;
    registry.setSettingsFolder(m_config.path());
    std::ofstream(registry.getRecordFile(HarboSettings::s_className).str(), std::ios::binary)
        << "OLVA\x01garbage that is no archive";
    const olv::testing::PeerResult run = startAndExit();
    EXPECT_EQ(run.out, "olvani: main window shown\n");
    Ref<HarboSettings> rewritten = keptSettings();
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->m_width, 880);
}

TEST_F(Olvani, NoticeGoesToTheConfiguredSite)
{
    net::testing::LoopbackServer server([](net::testing::ServerConnection& c) {
        c.readRequest();
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    auto site = make<WebSiteSettings>();
    site->m_address = String(server.url());
    keep(site);

    EnvironmentBlock env = EnvironmentBlock::current();
    env.set("OLVANI_CONFIG_HOME", m_config.path());
    env.set("QT_QPA_PLATFORM", "offscreen");
    env.unset("OLVANI_STARTUP_COMMAND");
    Ref<Process> program =
        Runtime::getRuntime().exec(std::vector<String>{OLV_PROGRAM}, String(), false, &env);
    for (int i = 0; i < 500 && server.requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(program->isAlive());
    program->destroy();
    program->waitFor();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bytes, std::string("GET /olvani/cl?") + app::kVersionTag +
                                     " HTTP/1.1\r\nHost:127.0.0.1:" + std::to_string(server.port()) +
                                     "\r\n\r\n");
}

TEST_F(Olvani, AnUnreachableSiteLeavesStartUpAlone)
{
    auto site = make<WebSiteSettings>();
    site->m_address = String("http://127.0.0.1:" + std::to_string(net::testing::closedPort()));
    keep(site);
    EXPECT_EQ(startAndExit().out, "olvani: main window shown\n");
    EXPECT_TRUE(keptSettings());
}

} // namespace
} // namespace olv::app
