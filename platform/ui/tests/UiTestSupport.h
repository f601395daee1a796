// Shared by the window library's GUI tests: one application object for the process, a
// recorder of commands, event pumping and screenshots under out/<preset>/screens/.
#pragma once

#include "platform/runtime/RuntimeClasses.h"
#include "platform/ui/Application.h"
#include "platform/ui/Frame.h"
#include "platform/ui/UiClasses.h"
#include "platform/ui/model/Events.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include <map>
#include <vector>

namespace olv::ui::testing {

// The application lives until the process ends; Qt objects must not outlive it.
inline JWinApp& app()
{
    static JWinApp* instance = [] {
        registerRuntimeClasses();
        registerUiClasses();
        auto* a = new JWinApp;
        a->AddRef();
        return a;
    }();
    return *instance;
}

inline void processEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Closes every frame a test opened, and lets the closing happen.
inline void closeFrames()
{
    for (const Ref<Object>& open : JAppContext::get().getFrames())
        if (auto* f = dynamic_cast<JFrame*>(open.get()))
            f->close();
    processEvents();
}

// Saves a picture of the widget and answers the file's path.
inline QString screenshot(QWidget* widget, const char* name)
{
    QDir().mkpath(OLV_SCREENS_DIR);
    const QString path = QString(OLV_SCREENS_DIR) + "/" + name + ".png";
    widget->grab().save(path);
    return path;
}

// Records the commands it receives and answers states from a table (0 for others).
class CommandRecorder : public Extends<CommandRecorder, Object, ActionListenerEx> {
public:
    static constexpr const char* s_className = "TestCommandRecorder";
    void actionPerformed(ActionEvent& event) override { commands.push_back(event.getActionCommand().str()); }
    int getActionState(const String& command) override
    {
        const auto it = states.find(command.str());
        return it == states.end() ? STATE_NONE : it->second;
    }
    std::vector<std::string> commands;
    std::map<std::string, int> states;
};

} // namespace olv::ui::testing
