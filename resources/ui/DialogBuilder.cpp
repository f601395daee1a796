/*
 * Turns parsed dialog and menu resources into live controls. A dialog goes from its template
 * reader through DialogTemplateWalker, which drives a FormContainerSink that fills a form; the
 * form is then placed in a modeless window as a preview. Menus are copied entry by entry into
 * popups, with recursion for submenus. A dialog step that cannot go on answers null, and the next
 * one passes that along.
 */
#include "resources/ui/DialogBuilder.h"

#include "resources/ParseRES.h"
#include "resources/ResourceModel.h"
#include "resources/ui/DialogTemplateWalker.h"
#include "resources/ui/FormContainerSink.h"
#include "resources/ui/Win32DialogLayout.h"
#include "resources/ui/Win32WindowCreate.h"

#include "platform/os/ResourceFile.h"
#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/ModuleRegistry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace olv::resources {

namespace {

// Stands in for the screen's width and height when Qt reports no primary screen, so the preview
// size stays bounded.
constexpr int kMaxPreviewSide = 4096;

// `depth` is 0 for the outermost menu and grows by one per submenu. A submenu at the limit still
// gets its entry but stays empty, which bounds the recursion. Children that are neither menus nor
// items are passed over.
void fillMenu(ui::Menu* popup, MenuResource* menu, int depth)
{
    const Ref<VectorObject> children = menu->getChildren();
    for (int i = 0; children && i < children->size(); ++i) {
        Object* child = children->get(i);
        if (auto* sub = dynamic_cast<MenuResource*>(child)) {
            Ref<ui::Menu> subMenu = ui::MenuHelper::newPopup();
            ui::MenuHelper::addMenu(popup, sub->getText(), subMenu.get());
            // The parser stops deeper menus; one built by hand may not.
            if (depth < ParseRES::kMaxMenuDepth)
                fillMenu(subMenu.get(), sub, depth + 1);
        } else if (auto* item = dynamic_cast<MenuItemResource*>(child)) {
            addMenuEntry(popup, item);
        }
    }
}

} // namespace

Ref<ui::JFormContainer> buildFormFromModule(int resourceId)
{
    CodeModule* module = globalModuleRegistry().findResourceModule(os::ResourceType::Dialog, resourceId);
    if (!module)
        return nullptr;
    auto resource = make<ResourceObject>();
    resource->setModuleResource(*module, os::ResourceType::Dialog, resourceId, 0);
    return buildFormFromResource(resource.get());
}

Ref<ui::JFormContainer> buildFormFromResource(ResourceObject* dialog)
{
    if (!dialog || !dialog->getData())
        return nullptr;
    const Ref<DialogTemplateReader> reader = dialog->getDialogTemplate();
    auto form = make<ui::JFormContainer>();
    FormContainerSink sink(*form);
    DialogTemplateWalker(sink).walk(*reader, String());
    return form;
}

Ref<ui::Dialog> createDialogPreview(ResourceObject* dialog)
{
    return createFormPreview(buildFormFromResource(dialog).get());
}

Ref<ui::Dialog> createFormPreview(ui::JFormContainer* form)
{
    if (!form)
        return nullptr;
    // Created by class name, then asked for both faces needed here: Dialog for title and layout,
    // Component for the bounds.
    const Ref<Object> object = globalRuntime().createObject(ui::JDialog::s_className);
    Ref<ui::Dialog> window = queryInterface<ui::Dialog>(object.get());
    const Ref<ui::Component> component = ui::componentOf(object.get());
    if (!window || !component)
        return nullptr;
    window->setModal(false);
    window->setLayout(make<ui::JBorderLayout>(0, 0).get());
    window->add(form, ui::JBorderLayout::CENTER);
    window->setTitle(form->getTitle());
    // The insets are read after addNotify, and the form is laid out before it is placed, because
    // its bounds need both results.
    window->addNotify();
    const ui::Insets insets = window->getInsets();
    const ui::Dimension size = form->doLayout();
    form->setBounds({insets.left, insets.top, size.width, size.height});
    // The template may come from any file: a window larger than the screen shows the form's
    // top left corner rather than asking for a backing store of whatever size it names.
    const QSize screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry().size()
                             : QSize(kMaxPreviewSide, kMaxPreviewSide);
    const int width = size.width + insets.left + insets.right;
    const int height = size.height + insets.top + insets.bottom;
    // Drops the form's own minimum size, which could otherwise keep the window from becoming
    // smaller than the form.
    if (width > screen.width() || height > screen.height())
        form->getWidget()->setMinimumSize(0, 0);
    const ui::Rectangle at = component->getBounds();
    // Keeps the window's position and caps only its size: a width of 3000 on a screen 1920 wide
    // becomes 1920.
    component->setBounds({at.x, at.y, std::min(width, screen.width()), std::min(height, screen.height())});
    return window;
}

Ref<ui::Menu> createMenuPopup(MenuResource* menu)
{
    Ref<ui::Menu> popup = ui::MenuHelper::newPopup();
    if (menu)
        fillMenu(popup.get(), menu);
    return popup;
}

// Appends to what the popup already holds; nothing is cleared first.
void fillMenu(ui::Menu* popup, MenuResource* menu)
{
    if (popup && menu)
        fillMenu(popup, menu, 0);
}

void addMenuEntry(ui::Menu* popup, MenuItemResource* item)
{
    if (!popup || !item)
        return;
    if (item->isSeparator())
        ui::MenuHelper::addSeparator(popup);
    else
        ui::MenuHelper::addItem(popup, static_cast<int>(item->getId()), item->getText());
}

void registerDialogBuilderClasses()
{
    registerClass<Win32DialogLayout>();
    registerClass<Win32WindowCreate>();
}

} // namespace olv::resources
