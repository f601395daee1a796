/*
 * Gives the two file lists their icons and the modified list its menu and its "Save All" command.
 * The command comes in through doCommand, and saveAll passes each entry with its kept text to
 * saveEntry, which answers with a reason instead of throwing, so one failing file does not stop
 * the rest. registerFileListsUI has to run before the ObjectActions can find these handlers.
 */
#include "workspace/ui/FileListsUI.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"
#include "workspace/FileLists.h"
#include "workspace/ui/EditedText.h"
#include "workspace/ui/FileSetObjectUI.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SaveFile.h"

namespace olv::workspace {

using app::ActionContext;

int RecentFilesUI::getIconIndex(ActionContext& context, int)
{
    return dynamic_cast<RecentFiles*>(context.object) ? kIconRecentFiles : -1;
}

Ref<ui::Menu> ModifiedFilesUI::getPopupMenu(ActionContext& context)
{
    // Any other object is left unhandled: no menu, and setHandled is not called.
    if (!dynamic_cast<ModifiedFiles*>(context.object))
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addItem(menu.get(), kCmdSaveAll, "Save All");
    ui::MenuHelper::addSeparator(menu.get());
    app::addObjectMenuItems(menu.get(), 0);
    app::updateMenuState(menu.get(), context);
    context.setHandled();
    return menu;
}

int ModifiedFilesUI::getCommandState(ActionContext&, const String& command)
{
    // Commands arrive as text, so the id is compared in its string form.
    return command == String::valueOf(kCmdSaveAll) ? 1 : 0;
}

int ModifiedFilesUI::getIconIndex(ActionContext& context, int)
{
    return dynamic_cast<ModifiedFiles*>(context.object) ? kIconModifiedFiles : -1;
}

void ModifiedFilesUI::doCommand(ActionContext& context, int id)
{
    if (id == kCmdSaveAll)
        saveAll(context);
}

namespace {

// Saves one entry; answers the empty string when saved, else why not.
String saveEntry(Object* entry, Object* text)
{
    auto* file = dynamic_cast<DataFile*>(entry);
    auto* saver = findInterface<ui::ISaveFile>(text);
    if (!file || !saver)
        return "nothing can save its text";
    try {
        if (saver->save(file->getPath()))
            return {};
        const auto* edited = dynamic_cast<EditedText*>(text);
        // A save that answers false gives no reason itself; an EditedText keeps one, and any other
        // saver gets the general sentence.
        return edited && !edited->getLastError().isEmpty() ? edited->getLastError()
                                                           : String("the file could not be written");
    } catch (const Throwable& t) {
        return t.getMessage();
    }
}

} // namespace

void ModifiedFilesUI::saveAll(ActionContext& context)
{
    auto* list = dynamic_cast<ModifiedFiles*>(context.object);
    context.setHandled();
    if (!list)
        return;
    // A saved text tells its viewer, which may take the entry out itself: so the entries are
    // taken first and removed by file, never by a position that may have moved.
    std::vector<Ref<Object>> entries;
    // The Refs keep the files alive after the list has let go of them, since their paths are still
    // needed for the messages.
    for (int i = list->size() - 1; i >= 0; --i)
        entries.emplace_back(list->get(i));
    String failures;
    for (const Ref<Object>& entry : entries) {
        // Held by a Ref because removing the entry below may drop the list's hold on the text. An
        // entry without a text is skipped and stays listed.
        const Ref<Object> text(list->getTextData(entry.get()));
        if (!text)
            continue;
        const String reason = saveEntry(entry.get(), text.get());
        if (reason.isEmpty()) {
            list->remove(entry.get());
            continue;
        }
        // Unsaved edits stay listed, so they are not lost.
        auto* file = dynamic_cast<DataFile*>(entry.get());
        failures = failures + "\n" + (file ? file->getPath() : entry->toString()) + ": " + reason;
    }
    // One message for the whole run, a line for each failed file with its path and reason.
    if (!failures.isEmpty())
        ui::messageBox("These files were not saved:" + failures, "Olvani Vantrel", ui::MB_ICONERROR);
}

void registerFileListsUI(app::ObjectActions* actions)
{
    // Function statics are made on the first call and last until the process ends, so the
    // addresses handed to the actions stay valid. With null actions the classes are still
    // registered.
    static RecentFilesUI recentFilesUI;
    static ModifiedFilesUI modifiedFilesUI;
    registerClass<RecentFiles>();
    registerClass<ModifiedFiles>();
    registerClass<ModifiedFileObject>();
    if (!actions)
        return;
    actions->registerObjectUI(&RecentFiles::staticClass(), &recentFilesUI);
    actions->registerObjectUI(&ModifiedFiles::staticClass(), &modifiedFilesUI);
}

} // namespace olv::workspace
