// The workspace browser as the program builds it, over a folder of files of every kind.
#pragma once

#include "app/tests/FileKindFiles.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/ui/Registration.h"

#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/ui/FileSetBrowser.h"
#include "workspace/ui/TabDataFileViewer.h"
#include "workspace/ui/tests/ViewerTestSupport.h"

#include "platform/runtime/FileBytes.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TabSheet.h"

#include <functional>
#include <string>
#include <vector>

namespace olv::app::kinds {

// The workspace browser as the program registers it, over a disk folder, shown in a frame.
class BrowsedFolder {
public:
    explicit BrowsedFolder(const String& folder)
    {
        ui::testing::app();
        registerPlatformClasses();
        registerActionProviders();
        actions = make<ObjectActions>();
        actions->copyFromGlobal();
        actions->setDocViewerRegistry(nullptr);
        browser = ref_cast<workspace::FileSetBrowser>(globalRuntime().createObject("FileSetBrowser"));
        browser->setObjectActions(actions.get());
        root = make<workspace::RootFileSet>(folder, make<workspace::DirFileSetType>());
        browser->setObject(root.get());
        frame = workspace::viewertest::showInFrame(browser.get(), 1000, 700);
    }
    ~BrowsedFolder()
    {
        for (const Ref<Object>& other : ui::JAppContext::get().getFrames())
            if (const Ref<ui::Component> component = ui::componentOf(other.get()))
                component->removeNotify();
        frame->close();
        ui::testing::processEvents();
    }

    ui::ITree* tree() const { return browser->getTreeViewer()->getTree(); }
    ui::ITreeControl* control() const { return browser->getTreeViewer()->getTreeControl(); }
    // The item of the file in the root folder, the folder opened; none without it.
    ui::TreeItem itemOf(const String& name)
    {
        const ui::TreeItem top = tree()->getChild(nullptr, 0);
        control()->expandItem(top);
        ui::testing::processEvents();
        for (int i = 0; i < tree()->getChildCount(top); ++i)
            if (tree()->getItemObject(tree()->getChild(top, i))->toString() == name)
                return tree()->getChild(top, i);
        return nullptr;
    }
    // The same, selected as a click does.
    ui::TreeItem select(const String& name)
    {
        const ui::TreeItem item = itemOf(name);
        if (item) {
            ui::componentOf(browser->getTreeViewer())->getWidget()->setFocus();
            control()->selectItem(item);
            ui::testing::processEvents();
        }
        return item;
    }
    workspace::TabDataFileViewer* view() const
    {
        return dynamic_cast<workspace::TabDataFileViewer*>(browser->getCurrentView());
    }
    // The captions of an item's children, opening it first.
    std::vector<std::string> captions(ui::TreeItem item)
    {
        control()->expandItem(item);
        std::vector<std::string> out;
        for (int i = 0; i < tree()->getChildCount(item); ++i) {
            ActionContext context = actions->makeContext(tree()->getItemObject(tree()->getChild(item, i)));
            out.push_back(actions->getCaption(context).str());
        }
        return out;
    }
    // The child item whose caption is that, or none.
    ui::TreeItem child(ui::TreeItem item, const std::string& caption)
    {
        const std::vector<std::string> all = captions(item);
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == caption)
                return tree()->getChild(item, static_cast<int>(i));
        return nullptr;
    }
    // The component on the shown file's tab of that caption, or none.
    ui::Component* tab(const char* caption) const
    {
        workspace::TabDataFileViewer* shown = view();
        const int index = shown ? shown->findTab(caption) : -1;
        return index < 0 ? nullptr : shown->getTabSheet()->getTabComponent(index);
    }
    std::vector<std::string> tabCaptions() const
    {
        std::vector<std::string> out;
        if (workspace::TabDataFileViewer* shown = view())
            for (int i = 0; i < shown->getTabSheet()->getTabCount(); ++i)
                out.push_back(shown->getTabSheet()->getTabTitle(i).str());
        return out;
    }
    // Every line of the log, nested lines too.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> out;
        const std::function<void(const std::vector<Ref<LogItem>>&)> walk = [&](const auto& items) {
            for (const Ref<LogItem>& item : items) {
                out.push_back(item->toString().str());
                walk(item->getChildren());
            }
        };
        walk(actions->getLog()->getItems());
        return out;
    }

    Ref<ObjectActions> actions;
    Ref<workspace::FileSetBrowser> browser;
    Ref<workspace::RootFileSet> root;
    Ref<ui::JFrame> frame;
};

} // namespace olv::app::kinds
