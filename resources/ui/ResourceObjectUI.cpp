/*
 * Gives resource objects their popup menus, icons, key handling, viewers and commands. One
 * function decides which command ids an object takes, and menu state, command execution and the
 * Enter key all go by its answer. The general class builds the common menu and handles saving and
 * viewing bytes, while the specific ones add their items and run them through addOwnItems and
 * doOwnCommand. Dialogs, menus and string tables share one flow for the Java commands and supply
 * their own showing, writing and saving steps. Registration at the end ties each resource class to
 * its handler.
 */
#include "resources/ui/ResourceObjectUI.h"

#include "resources/ResourceModel.h"
#include "resources/ui/DialogBuilder.h"
#include "resources/ui/JavaDialogWriter.h"
#include "resources/ui/JavaSourceFiles.h"
#include "resources/ui/MenuJavaWriter.h"
#include "resources/ui/ResourceCommands.h"
#include "resources/ui/StringTableJava.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/model/Geometry.h"

namespace olv::resources {

namespace {

// Icons of the shared image list.
constexpr int kIconClosedSet = 0;
constexpr int kIconOpenSet = 1;
constexpr int kIconItem = 20;
constexpr int kIconBitmap = 76;
constexpr int kIconCustomKind = 98;
constexpr int kIconMenu = 100;
constexpr int kIconDialog = 101;
constexpr int kIconIcon = 102;
constexpr int kIconVersion = 104;
constexpr int kIconStrings = 105;
constexpr int kIconCursor = 107;
// The display kind the parser gives resources that have an icon of their own.
constexpr int kCustomDisplayKind = 32;
// The one bit of the flags that setIcon looks at.
constexpr int kOpenFlag = 0x01;

// False for null too, so the functions below can take a null object without a check.
template <class T>
bool is(Object* object)
{
    return dynamic_cast<T*>(object) != nullptr;
}

// String and message tables are treated as one kind for icons and commands, and share one handler.
bool isStringTable(Object* object)
{
    return is<StringTableResource>(object) || is<MessageTableResource>(object);
}

int setIcon(int flags)
{
    return (flags & kOpenFlag) ? kIconOpenSet : kIconClosedSet;
}

ResourceObject* resourceOf(const app::ActionContext& context)
{
    return dynamic_cast<ResourceObject*>(context.object);
}

} // namespace

// Answers 1 when the object takes the command and 0 otherwise. The data commands are settled
// first, for every kind alike, by whether the object has bytes.
int resourceCommandState(Object* object, const String& command)
{
    const int id = app::commandIdOf(command);
    if (id == kResSaveData || id == kResViewData) {
        // Sets and properties hold no bytes of their own: nothing to save or show.
        const auto* resource = dynamic_cast<ResourceObject*>(object);
        return resource && resource->getData() ? 1 : 0;
    }
    // An id has meaning only together with the kind of object: 2 converts a bitmap to GIF but
    // shows a dialog or menu as Java, and 3 saves either as BMP or as Java. The kind must
    // therefore be tested before the id.
    if (is<BitmapResource>(object))
        return id == kResShow || id == kResSaveAsBmp || id == kResConvertToGif || id == kResTestSaveImage ? 1
                                                                                                          : 0;
    if (is<DialogResource>(object) || is<MenuResource>(object) || isStringTable(object))
        return id == kResShow || id == kResViewAsJava || id == kResSaveAsJava ? 1 : 0;
    return 0;
}

// The first matching test wins, so a derived class has to be asked for before its base. Moving the
// general ResourceObject test up would take over the resources that have icons of their own.
int resourceIconIndex(Object* object, int flags)
{
    if (is<ResourceSet>(object))
        return setIcon(flags);
    if (is<MenuItemResource>(object))
        return kIconItem;
    if (is<BitmapResource>(object))
        return kIconBitmap;
    if (is<DialogResource>(object))
        return kIconDialog;
    if (is<MenuResource>(object))
        return kIconMenu;
    if (isStringTable(object))
        return kIconStrings;
    if (is<CursorResource>(object))
        return kIconCursor;
    if (is<IconResource>(object))
        return kIconIcon;
    if (auto* ex = dynamic_cast<ResourceObjectEx*>(object)) {
        const ObjectFields* record = ex->getRecord();
        // A missing record gives an empty name, which matches neither special case and ends in the
        // set icon.
        const String name = record ? record->getName() : String();
        if (name == "Version")
            return kIconVersion;
        if (name == "HotSpot")
            return kIconCursor;
        return setIcon(flags);
    }
    if (auto* resource = dynamic_cast<ResourceObject*>(object)) {
        // Display kind 0 is drawn like a set and 32 with the custom icon. Another value, such as
        // 5, gives -1, the same answer as an object that no test matches.
        if (resource->getDisplayKind() == 0)
            return setIcon(flags);
        return resource->getDisplayKind() == kCustomDisplayKind ? kIconCustomKind : -1;
    }
    if (is<ResourceProperty>(object))
        return kIconItem;
    return -1;
}

Ref<ui::Menu> ResourceObjectUI::getPopupMenu(app::ActionContext& context)
{
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    // Counting before and after shows whether the handler added items of its own; without them no
    // separator is written, and the menu does not open with a stray line.
    const int before = ui::MenuHelper::getItemCount(menu.get());
    addOwnItems(menu.get());
    if (ui::MenuHelper::getItemCount(menu.get()) != before)
        ui::MenuHelper::addSeparator(menu.get());
    ui::MenuHelper::addItem(menu.get(), kResSaveData, "Save Data...");
    ui::MenuHelper::addItem(menu.get(), kResViewData, "View Data");
    ui::MenuHelper::addSeparator(menu.get());
    app::addObjectMenuItems(menu.get(), 0);
    // Runs after the last item is added, so the object menu's items are there too when the states
    // are set.
    app::updateMenuState(menu.get(), context);
    context.setHandled();
    return menu;
}

int ResourceObjectUI::getCommandState(app::ActionContext& context, const String& command)
{
    return resourceCommandState(context.object, command);
}

int ResourceObjectUI::getIconIndex(app::ActionContext& context, int flags)
{
    return resourceIconIndex(context.object, flags);
}

// Own commands are tried first, and the data commands follow when doOwnCommand answers false. The
// context is marked as handled only after a command has run, so an exception on the way leaves it
// unmarked.
void ResourceObjectUI::doCommand(app::ActionContext& context, int command)
{
    // The state is asked again here, so an id that the object does not take is ignored even if it
    // did not come from an enabled menu item.
    if (resourceCommandState(context.object, String::valueOf(command)) != 1)
        return;
    if (doOwnCommand(context, command)) {
        context.setHandled();
        return;
    }
    if (command == kResSaveData) {
        const String path = ui::askSaveFile(String());
        // An empty path skips the save, but the command still counts as handled.
        if (!path.isEmpty())
            saveResourceData(resourceOf(context), path);
        context.setHandled();
    } else if (command == kResViewData) {
        viewResourceData(context);
        context.setHandled();
    }
}

void ResourceObjectUI::keyPressed(app::ActionContext& context, ui::KeyEvent& event)
{
    // Enter acts as the "Show..." command, and just for handlers that have one. In the other cases
    // the context stays unhandled.
    if (event.getKeyCode() != ui::KeyEvent::VK_ENTER || !hasShowCommand() ||
        resourceCommandState(context.object, String::valueOf(kResShow)) != 1)
        return;
    if (doOwnCommand(context, kResShow))
        context.setHandled();
}

Ref<Object> BitmapResourceUI::createViewer(app::ActionContext& context)
{
    try {
        // The "Show..." command lets the same exception out to its caller; here it becomes a null
        // viewer.
        return createBitmapViewer(resourceOf(context));
    } catch (const Throwable&) {
        return nullptr; // bytes that are no bitmap show nothing
    }
}

void BitmapResourceUI::addOwnItems(ui::Menu* menu)
{
    ui::MenuHelper::addItem(menu, kResShow, "Show...");
    ui::MenuHelper::addItem(menu, kResSaveAsBmp, "Save As BMP...");
    ui::MenuHelper::addItem(menu, kResConvertToGif, "Convert To GIF...");
    ui::MenuHelper::addItem(menu, kResTestSaveImage, "Test Save Image...");
}

// True means that the id was recognised, even if the save dialog gave no path. False sends
// doCommand on to the data commands.
bool BitmapResourceUI::doOwnCommand(app::ActionContext& context, int command)
{
    if (command == kResShow) {
        showBitmap(context);
        return true;
    }
    if (command == kResSaveAsBmp) {
        const String path = ui::askSaveFile("Bitmap.bmp");
        if (!path.isEmpty())
            saveBitmapAsBmp(resourceOf(context), path);
        return true;
    }
    if (command == kResConvertToGif) {
        const String path = ui::askSaveFile("Bitmap.gif");
        if (!path.isEmpty())
            saveBitmapAsGif(resourceOf(context), path);
        return true;
    }
    if (command == kResTestSaveImage) {
        const String path = ui::askSaveFile("Bitmap.gif");
        // Unlike the conversion above, this writes the icon that ObjectActions gives for the
        // object, not the resource passed to saveBitmapAsGif.
        if (!path.isEmpty())
            saveIconAsGif(context, path);
        return true;
    }
    return false;
}

Ref<Object> DialogResourceUI::createViewer(app::ActionContext& context)
{
    try {
        Ref<ui::JFormContainer> form = buildFormFromResource(resourceOf(context));
        // A null form is handed on as null, without the colour and layout steps.
        if (form) {
            form->setBackground(ui::SystemColor::control);
            form->doLayout(); // shown as it is, in the pane beside the tree
        }
        return form;
    } catch (const Throwable&) {
        return nullptr; // a template whose header does not fit shows no form
    }
}

void TemplateResourceUI::addOwnItems(ui::Menu* menu)
{
    ui::MenuHelper::addItem(menu, kResShow, "Show...");
    ui::MenuHelper::addItem(menu, kResViewAsJava, "View As Java Class");
    ui::MenuHelper::addItem(menu, kResSaveAsJava, "Save As Java Class...");
}

// The flow is the same for each template kind; show, javaClass, writeJava and saveJava supply what
// differs.
bool TemplateResourceUI::doOwnCommand(app::ActionContext& context, int command)
{
    if (command == kResShow) {
        show(context);
        return true;
    }
    if (command == kResViewAsJava) {
        const Ref<ByteArrayStream> stream = newByteArrayStream(4096);
        // The source is written to memory and viewed from there, so viewing needs no file.
        writeJava(context.object, javaClass(), stream.get());
        if (!context.objectActions)
            context.objectActions = app::ObjectActions::getGlobal();
        context.openViewer(stream->getInputStream().get(), true);
        return true;
    }
    if (command == kResSaveAsJava) {
        // The class name is just the suggested file name. A menu's class is named after the file
        // finally chosen, so saving as "main-menu.java" gives the class main_menu.
        const String path = ui::askSaveFile(javaClass() + ".java");
        if (!path.isEmpty())
            saveJava(context.object, path);
        return true;
    }
    return false;
}

void DialogResourceUI::writeJava(Object* object, const String& className, OutputStream* out)
{
    exportDialogJava(dynamic_cast<ResourceObject*>(object), className, out);
}

void DialogResourceUI::saveJava(Object* object, const String& path)
{
    String error;
    // The order matters: the layout class is written once the dialog's own export has succeeded,
    // and a failure of the first step skips the second. Both fill the same error text, so the
    // exception carries the reason of the step that failed.
    if (!exportDialogJavaFile(dynamic_cast<ResourceObject*>(object), path, &error) ||
        !writeFixedDialogLayoutBeside(path, &error))
        throw IOException(error);
}

void MenuResourceUI::writeJava(Object* object, const String& className, OutputStream* out)
{
    exportMenuJava(dynamic_cast<MenuResource*>(object), className, out);
}

void MenuResourceUI::saveJava(Object* object, const String& path)
{
    String error;
    // A failed export comes back as false with a message and is turned into an exception here,
    // since saveJava has no return value.
    if (!exportMenuJavaFile(dynamic_cast<MenuResource*>(object), path, &error))
        throw IOException(error);
}

// The class name is left unused, so the name passed in has no effect on the source written.
void StringTableResourceUI::writeJava(Object* object, const String&, OutputStream* out)
{
    writeStringTableJava(object, out);
}

void StringTableResourceUI::saveJava(Object* object, const String& path)
{
    String error;
    if (!writeJavaFile(
            path, [&](OutputStream* out) { writeStringTableJava(object, out); }, &error))
        throw IOException(error);
}

void DialogResourceUI::show(app::ActionContext& context)
{
    showDialog(resourceOf(context));
}

void MenuResourceUI::show(app::ActionContext& context)
{
    showMenu(context);
}

// The viewer that showInObjectViewer returns is dropped, as show has nothing to return.
void StringTableResourceUI::show(app::ActionContext& context)
{
    showInObjectViewer(context);
}

void registerResourceObjectUI(app::ObjectActions* actions)
{
    // Comes before the null check below, so the resource classes are registered even when no
    // actions are given.
    registerResourceClasses();
    // Static because the registry is given plain pointers to these handlers, which must stay valid
    // after this function returns. One handler serves all objects of its classes, and the object
    // at hand comes with each context.
    static ResourceObjectUI resource;
    static BitmapResourceUI bitmap;
    static DialogResourceUI dialog;
    static MenuResourceUI menu;
    static StringTableResourceUI strings;
    if (!actions)
        return;
    // Sets, plain resources and properties share the general handler, which offers the data
    // commands.
    for (ClassHelper* cls :
         {&ResourceSet::staticClass(), &ResourceObject::staticClass(), &ResourceProperty::staticClass()})
        actions->registerObjectUI(cls, &resource);
    actions->registerObjectUI(&BitmapResource::staticClass(), &bitmap);
    actions->registerObjectUI(&DialogResource::staticClass(), &dialog);
    actions->registerObjectUI(&MenuResource::staticClass(), &menu);
    actions->registerObjectUI(&StringTableResource::staticClass(), &strings);
    actions->registerObjectUI(&MessageTableResource::staticClass(), &strings);
}

} // namespace olv::resources
