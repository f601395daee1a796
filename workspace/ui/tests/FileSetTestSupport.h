// Shared by the file and folder command tests: a menu drawn as lines, an action whose
// presence a test chooses, and a storage whose folders refuse changes.
#pragma once

#include "app/actions/ActionRegistry.h"
#include "workspace/FileSetType.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/ui/Menu.h"

#include <QAction>
#include <QMenu>

#include <string>
#include <vector>

namespace olv::workspace::testing {

// The properties dialog of a file is built from the program's dialog templates: the program
// module with its resources is registered once, as the program's start does.
inline void useProgramResources()
{
    static const bool registered = [] {
        globalModuleRegistry().registerModule(globalCodeModule());
        return true;
    }();
    (void)registered;
}

// One line per item: "1301 Delete", "-" for a separator, "Tools>" before a sub-menu's items
// (each indented by two blanks); " (off)" marks a disabled item.
inline void drawMenu(ui::Menu* menu, const std::string& indent, std::vector<std::string>& out, bool states)
{
    auto* jmenu = dynamic_cast<ui::JMenu*>(menu);
    for (QAction* action : menu->getQMenu()->actions()) {
        if (action->isSeparator()) {
            out.push_back(indent + "-");
            continue;
        }
        if (QMenu* sub = action->menu()) {
            out.push_back(indent + action->text().toStdString() + ">");
            for (int i = 0; i < ui::MenuHelper::getItemCount(menu); ++i)
                if (Ref<ui::Menu> popup = ui::MenuHelper::getPopup(menu, i);
                    popup && popup->getQMenu() == sub)
                    drawMenu(popup.get(), indent + "  ", out, states);
            continue;
        }
        const ui::MenuItem item(jmenu, action);
        std::string line = indent + std::to_string(item.getCommandId()) + " " + item.getLabel().str();
        if (states && !item.isEnabled())
            line += " (off)";
        out.push_back(line);
    }
}

inline std::vector<std::string> menuLines(ui::Menu* menu, bool states = false)
{
    std::vector<std::string> out;
    if (menu)
        drawMenu(menu, "", out, states);
    return out;
}

// A named action that takes every object and does nothing.
class StubAction : public Extends<StubAction, CodeObject, app::IObjectAction> {
public:
    static constexpr const char* s_className = "FileSetStubAction";
    explicit StubAction(String name) : m_name(std::move(name)) {}
    String getName() override { return m_name; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    bool isCacheable(app::ActionContext&) override { return false; }
    int canHandle(app::ActionContext&) override { return 1; }
    Ref<Object> perform(app::ActionContext&) override
    {
        ++calls;
        return nullptr;
    }
    int calls = 0;

private:
    String m_name;
};

// A disk storage whose folders refuse changes (as a mailbox's do).
class ReadOnlyDiskType : public Extends<ReadOnlyDiskType, FileSetType> {
public:
    static constexpr const char* s_className = "ReadOnlyDiskType";
    bool isReadOnlySet(FileSet*) override { return true; }
};

} // namespace olv::workspace::testing
