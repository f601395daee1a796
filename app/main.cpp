// The program's entry: registers the program module, starts the version notice, builds the
// main window, runs the message loop, and keeps the window's placement for the next start.
#include "app/VersionNotice.h"
#include "app/WebSiteSettings.h"
#include "app/ui/HarboApp.h"
#include "app/ui/Registration.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/Values.h"

#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace olv;

// Automation for tests and the start-up benchmark: with OLVANI_STARTUP_COMMAND set to a
// command id, the program prints "olvani: main window shown" once the window is on screen and
// then sends that command as its menu item would (57665 is "E&xit").
void armStartupCommand(app::HarboApp& application)
{
    const char* command = std::getenv("OLVANI_STARTUP_COMMAND");
    if (!command || !*command)
        return;
    auto* poll = new QTimer;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, &application, id = String(command)] {
        ui::JFrame* frame = application.getMainFrame();
        QWindow* window = frame ? frame->window()->windowHandle() : nullptr;
        if (!window || !window->isExposed())
            return;
        poll->stop();
        poll->deleteLater();
        std::puts("olvani: main window shown");
        std::fflush(stdout);
        frame->dispatchCommand(id);
    });
    poll->start();
}

} // namespace

int main()
{
    CodeModule& module = globalCodeModule();
    module.init();
    globalModuleRegistry().registerModule(module);
    app::registerPlatformClasses();

    int exitCode = 0;
    bool noticeRunning = false;
    {
        auto application = make<app::HarboApp>();

        // The notice gets what it needs now and never reaches the module afterwards.
        auto notice = make<app::VersionNotice>(app::getWebSiteAddress(), module.getFilename());
        notice->setPriority(1);
        notice->start();

        application->buildMainWindow();
        armStartupCommand(*application);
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
