// The program's entry: registers the program module, starts the version notice, builds the
// main window, runs the message loop, and keeps the window's placement for the next start.
#include "app/HarboPaneSettings.h"
#include "app/VersionNotice.h"
#include "app/WebSiteSettings.h"
#include "app/ui/HarboApp.h"
#include "app/ui/Registration.h"
#include "app/ui/StartupAutomation.h"

#include "rcs/SourceControlSwitch.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ProcessMemory.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using namespace olv;

// Test automation and the start-up benchmark: OLVANI_STARTUP_COMMAND holds a start-up script
// (app/StartupScript.h; "57665" alone shows the window and exits), run once the window is on
// screen. A script that cannot be read stops the program before any window is made.
std::optional<std::vector<app::StartupStep>> readStartupScript()
{
    const char* script = std::getenv("OLVANI_STARTUP_COMMAND");
    if (!script || !*script)
        return std::vector<app::StartupStep>();
    try {
        return app::parseStartupScript(script);
    } catch (const Throwable& t) {
        std::fprintf(stderr, "olvani: %s\n", t.getMessage().c_str());
        return std::nullopt;
    }
}

// The options --source-control and --no-source-control turn the archive side of source control
// on or off for this run, whatever the workspace pane's settings say. Other arguments are left
// alone, as they always were.
std::optional<bool> readOptions(int argc, char** argv)
{
    std::optional<bool> sourceControl;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--source-control" || arg == "--no-source-control")
            sourceControl = arg == "--source-control";
    }
    return sourceControl;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<bool> sourceControl = readOptions(argc, argv);
    const auto script = readStartupScript();
    if (!script)
        return 2;
    keepFreedMemory();
    CodeModule& module = globalCodeModule();
    module.init();
    globalModuleRegistry().registerModule(module);
    app::registerPlatformClasses();

    int exitCode = 0;
    bool noticeRunning = false;
    {
        auto application = make<app::HarboApp>();
        rcs::setSourceControlEnabled(app::readSourceControlSwitch(sourceControl));

        // The notice gets what it needs now and never reaches the module afterwards.
        auto notice = make<app::VersionNotice>(app::getWebSiteAddress(), module.getFilename());
        notice->setPriority(1);
        notice->start();

        application->buildMainWindow();
        if (!script->empty())
            app::armStartupScript(*application, *script);
        exitCode = application->run();
        application->savePlacement();
        application->closeMainWindow();
        app::unregisterActionProviders();

        module.exit();
        noticeRunning = notice->isAlive();
    }
    // A notice still waiting on the network must not meet the process's static destructors.
    if (noticeRunning) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
