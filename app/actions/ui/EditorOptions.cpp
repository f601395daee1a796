/*
 * Presents a ui::TextViewerOptions object through the object-handler interface and supplies two
 * viewer factories. The handler keeps no state: calls that need the options cast context.object
 * afresh, so one instance serves every context. Properties are a snapshot for display, while
 * editing goes through ui::DlgEditorTabs, which works on the options object itself. The register
 * functions hand out raw pointers to function-local statics, which are built on the first call and
 * reused after it.
 */
#include "app/actions/ui/EditorOptions.h"

#include "app/actions/ui/DocViewerHelper.h"
#include "app/actions/ui/ObjectMenus.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/ui/DlgFind.h"
#include "platform/ui/TextFileViewer.h"

namespace olv::app {

namespace {

// One shared list serves both as column names and as property labels, so changing its contents
// through either use would change both.
const Ref<VectorString>& propertyNames()
{
    static const Ref<VectorString> names = [] {
        auto list = make<VectorString>();
        for (const char* name : {"Tab Size", "Left Margin", "Show Line Numbers", "Auto Indent"})
            list->add(name);
        return list;
    }();
    return names;
}

class EditorOptionsUI : public ObjectUI {
public:
    String getCaption(ActionContext&) override { return "Editor"; }
    bool hasProperties(ActionContext&) override { return true; }
    Ref<VectorObject> getProperties(ActionContext& context) override
    {
        auto* options = dynamic_cast<ui::TextViewerOptions*>(context.object);
        if (!options)
            return nullptr;
        // Order must match propertyNames(), since the loop pairs them by index. Tab size 4, margin
        // 0, line numbers on and auto indent off give 4, 0, 1, 0.
        const int values[] = {options->m_nTabSize, options->m_nLeftMargin, options->m_bLineNumbers ? 1 : 0,
                              options->m_bAutoIndent ? 1 : 0};
        auto properties = make<VectorObject>();
        for (int i = 0; i < 4; ++i)
            properties->add(make<ObjectPropInt>(propertyNames()->get(i), values[i]));
        return properties;
    }
    Ref<VectorString> getColumnNames(ActionContext&) override { return propertyNames(); }
    Ref<ui::Menu> getPopupMenu(ActionContext& context) override
    {
        const Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
        addObjectMenuItems(menu.get(), kMenuWithProperties);
        updateMenuState(menu.get(), context);
        context.setHandled();
        return menu;
    }
    int getCommandState(ActionContext&, const String& command) override { return command == "1100" ? 1 : 0; }
    int getIconIndex(ActionContext&, int) override { return 3; }
    Ref<Object> createOptionsPage(ActionContext& context) override
    {
        auto* options = dynamic_cast<ui::TextViewerOptions*>(context.object);
        return options ? make<ui::DlgEditorTabs>(options) : nullptr;
    }
    void doCommand(ActionContext& context, int id) override
    {
        auto* options = dynamic_cast<ui::TextViewerOptions*>(context.object);
        // Another command or object returns with the context not marked handled.
        if (id != kCmdProperties || !options)
            return;
        // The dialog writes the four values back only when it is confirmed.
        make<ui::DlgEditorTabs>(options)->doModal();
        context.setHandled();
    }
};

// The text editor's factory shares the options every text view uses.
class TextFileEditorDocViewer : public Extends<TextFileEditorDocViewer, ClassDocViewer> {
public:
    static constexpr const char* s_className = "TextFileEditorDocViewer";
    TextFileEditorDocViewer() : Extends("TextFileEditor") {}
    Ref<Object> getGlobalOptions() override { return Ref<Object>(ui::TextFileViewer::getGlobalOptions()); }
};

} // namespace

void registerEditorOptionsObjectUI(ObjectActions* actions)
{
    // Static because only its address is passed on; a local object would leave that pointer
    // dangling.
    static EditorOptionsUI handler;
    if (actions)
        actions->registerObjectUI(&ui::TextViewerOptions::staticClass(), &handler);
}

void registerTextFileEditorViewer(IDocViewerRegistryConfig* registry)
{
    // The static Ref keeps the factory alive for the process, and repeated calls pass the same
    // object.
    static const Ref<TextFileEditorDocViewer> factory = make<TextFileEditorDocViewer>();
    if (registry)
        registry->addViewer(factory.get());
}

void registerBinaryFileViewer(IDocViewerRegistryConfig* registry)
{
    // Plain ClassDocViewer is enough here, as no shared options need overriding.
    static const Ref<ClassDocViewer> factory = make<ClassDocViewer>("BinaryFileViewer");
    if (registry)
        registry->addViewer(factory.get());
}

} // namespace olv::app
