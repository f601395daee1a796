// The archive commands of file links and folders: their option dialogs, the question before a
// changed work file is replaced, and the status and label views.
#include "rcs/StatusViews.h"
#include "rcs/WorkFileCommands.h"
#include "rcs/ui/CommandSupport.h"
#include "rcs/ui/ProjectObjectUI.h"
#include "rcs/ui/SourceControlDialogs.h"
#include "rcs/ui/TemplateDialogs.h"

#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectTreeViewer.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/ui/MessageBox.h"

#include <map>
#include <optional>

namespace olv::rcs {

using app::ActionContext;

namespace {

// What a command's dialog chose; kept for the session when "Skip this dialog" was ticked.
struct CommandChoice {
    // Once set, chooseOptions returns this record without a dialog until forgetSkippedDialogs
    // clears the map.
    bool skip = false;
    bool recursive = false;
    GetOptions get;
    CheckOutOptions checkOut;
    CheckInOptions checkIn;
    UndoLocalCopy undo = UndoLocalCopy::Default;
};

std::map<int, CommandChoice>& skippedDialogs()
{
    // Keyed by command id, so links and folders share one record per command. References to
    // std::map entries survive the insertion of others, which lets chooseOptions hold its entry
    // while a dialog is open.
    static std::map<int, CommandChoice> choices;
    return choices;
}

bool recursiveModeOf(const ActionContext& context)
{
    // Without object actions there is no flag to read, and the command is not recursive.
    return context.objectActions && context.objectActions->getContextFlag() != 0;
}

ReplaceWritable replaceChoice(int position)
{
    // The combo position is the enum value, so ReplaceWritable must keep the order of the texts in
    // initGetOptions. A position outside 0 to 3, such as -1, falls back to Ask, so the user is
    // still consulted.
    return position >= 0 && position <= 3 ? static_cast<ReplaceWritable>(position) : ReplaceWritable::Ask;
}

// Serves DlgGet and DlgCheckOut. The reference parameters point into `c`: `second` is makeWritable
// for get and noLocalCopy for check-out. Nothing is written through them until the dialog has
// ended with 1.
template <class Dialog>
bool runGetDialog(ActionContext& context, CommandChoice& c, String& revision, bool& second,
                  ReplaceWritable& replace)
{
    const Ref<Dialog> dialog = buildDialog<Dialog>(context);
    // No dialog counts as Cancel, so the command does not run with options the user never saw.
    if (!dialog)
        return false;
    dialog->m_recursive = c.recursive;
    dialog->m_secondOption = second;
    dialog->m_version = revision;
    dialog->m_replaceWritable = static_cast<int>(replace);
    if (dialog->doModal() != 1)
        return false;
    c.recursive = dialog->m_recursive;
    c.skip = dialog->m_skipDialog;
    second = dialog->m_secondOption;
    // Blanks around the revision are dropped, so a field of spaces alone becomes an empty
    // revision.
    revision = dialog->m_version.trim();
    replace = replaceChoice(dialog->m_replaceWritable);
    return true;
}

bool runCheckInDialog(ActionContext& context, CommandChoice& c)
{
    const Ref<DlgCheckIn> dialog = buildDialog<DlgCheckIn>(context);
    if (!dialog)
        return false;
    // Just the three switches are carried over from the last check-in; comment, version and label
    // are not offered again.
    dialog->m_recursive = c.recursive;
    dialog->m_keepCheckedOut = c.checkIn.keepCheckedOut;
    dialog->m_removeLocalCopy = c.checkIn.removeLocalCopy;
    if (dialog->doModal() != 1)
        return false;
    c.recursive = dialog->m_recursive;
    c.skip = dialog->m_skipDialog;
    // The list is assigned by position and must follow the member order of CheckInOptions. The
    // comment keeps its blanks, while version and label are trimmed.
    c.checkIn = {dialog->m_comment, dialog->m_version.trim(), dialog->m_label.trim(),
                 dialog->m_keepCheckedOut, dialog->m_removeLocalCopy};
    return true;
}

bool runUndoDialog(ActionContext& context, CommandChoice& c)
{
    const Ref<DlgUndoCheckOut> dialog = buildDialog<DlgUndoCheckOut>(context);
    if (!dialog)
        return false;
    dialog->m_recursive = c.recursive;
    dialog->m_localCopy = static_cast<int>(c.undo);
    if (dialog->doModal() != 1)
        return false;
    c.recursive = dialog->m_recursive;
    c.skip = dialog->m_skipDialog;
    // The position is range-checked before the cast; anything outside 0 to 3 becomes Default.
    c.undo = dialog->m_localCopy >= 0 && dialog->m_localCopy <= 3
                 ? static_cast<UndoLocalCopy>(dialog->m_localCopy)
                 : UndoLocalCopy::Default;
    return true;
}

// The options of the command: remembered, or asked in its dialog; none for Cancel.
std::optional<CommandChoice> chooseOptions(ActionContext& context, int id, bool onFolder)
{
    // The lookup creates a default record on the first use of a command, with skip false, so the
    // first run reaches the dialog.
    CommandChoice& remembered = skippedDialogs()[id];
    // A skipped dialog reuses the whole record, its recursive setting included; the context's
    // recursive flag is not consulted.
    if (remembered.skip)
        return remembered;
    // The dialog functions work on a copy, so Cancel leaves the remembered options untouched.
    CommandChoice c = remembered;
    // A single link is never recursive. A folder starts recursive when the last accepted choice
    // was, or when the context's flag is set; the dialog can still change it.
    c.recursive = onFolder && (c.recursive || recursiveModeOf(context));
    bool shown = true;
    switch (id) {
    case kCmdGet:
        shown = runGetDialog<DlgGet>(context, c, c.get.revision, c.get.makeWritable, c.get.replace);
        break;
    case kCmdCheckOut:
        shown = runGetDialog<DlgCheckOut>(context, c, c.checkOut.revision, c.checkOut.noLocalCopy,
                                          c.checkOut.replace);
        break;
    case kCmdCheckIn:
        shown = runCheckInDialog(context, c);
        break;
    case kCmdUndoCheckOut:
        shown = runUndoDialog(context, c);
        break;
    default:
        // Returns before the record is stored, so recursion of synchronize follows the context's
        // flag anew on each run.
        return c; // synchronize asks nothing
    }
    if (!shown)
        return std::nullopt;
    // Stored whether or not "Skip this dialog" was ticked: without the tick the options become the
    // next dialog's starting values, with it they are used unasked.
    remembered = c;
    return c;
}

// The five-way question for a changed work file, from the template dialog; No without one.
AskReplace askReplace(ActionContext& context)
{
    // The context is captured by reference, so the returned function must not outlive it.
    // runLinkCommand uses both within one call.
    return [&context](const String& path) {
        const Ref<DlgMultiYesNo> dialog = buildDialog<DlgMultiYesNo>(context);
        // With no dialog to ask in, the answer is No, which does not approve replacing the changed
        // file.
        if (!dialog)
            return DlgMultiYesNo::kNo;
        dialog->m_message = path + " is writable and differs from the revision. Replace it?";
        return dialog->doModal();
    };
}

void runOne(WorkFileCommands& commands, int id, SourceFile* link, const CommandChoice& c)
{
    // Each command reads its own part of the choice; an unknown id does nothing.
    switch (id) {
    case kCmdGet:
        commands.get(link, c.get);
        break;
    case kCmdCheckOut:
        commands.checkOut(link, c.checkOut);
        break;
    case kCmdCheckIn:
        commands.checkIn(link, c.checkIn);
        break;
    case kCmdUndoCheckOut:
        commands.undoCheckOut(link, c.undo);
        break;
    case kCmdSynchronize:
        commands.synchronize(link);
        break;
    default:
        break;
    }
}

const char* commandName(int id)
{
    switch (id) {
    case kCmdGet:
        return "Get";
    case kCmdCheckOut:
        return "Check Out";
    case kCmdCheckIn:
        return "Check In";
    case kCmdUndoCheckOut:
        return "Undo Check Out";
    // The name is used in log lines; any id not listed above is logged as "Synchronize".
    default:
        return "Synchronize";
    }
}

bool lockedBy(FileArchive* archive, const String& user)
{
    // The archive is refreshed before each query, so that the answer does not rest on what was
    // read earlier, when another user may have changed the lock.
    archive->refreshArchive();
    return archive->isLockedBy(user);
}

void showTree(ActionContext& context, Object* object, const String& title)
{
    const Ref<app::ObjectTreeViewer> viewer =
        ref_cast<app::ObjectTreeViewer>(globalRuntime().createObject("ObjectTreeViewer"));
    // Without a viewer or object actions there is nowhere to show the tree, and the request is
    // dropped.
    if (!viewer || !context.objectActions)
        return;
    viewer->setObjectActions(context.objectActions);
    viewer->setObject(object);
    context.objectActions->showViewer(ui::componentOf(viewer.get()).get(), title);
}

SourceFile* linkOf(ActionContext& context)
{
    // Null when the context holds an object of another class; callers either test for it or pass
    // it on to runLinkCommand.
    return dynamic_cast<SourceFile*>(context.object);
}

Project* folderOf(ActionContext& context)
{
    return dynamic_cast<Project*>(context.object);
}

void addLabel(ActionContext& context, const std::vector<Ref<SourceFile>>& links)
{
    const Ref<DlgAddLabel> dialog = buildDialog<DlgAddLabel>(context);
    // Cancel leaves before the HANDLED flag is set.
    if (!dialog || dialog->doModal() != 1)
        return;
    const WaitCursor wait;
    WorkFileCommands commands;
    for (const Ref<SourceFile>& link : links) {
        // Each link has its own try, so one failure does not stop the others. Failures are logged,
        // and a message box appears only when a single link was labelled, sparing a folder one box
        // per file.
        try {
            commands.addLabel(link.get(), dialog->m_label, dialog->m_revision);
        } catch (const Throwable& t) {
            logLine(context, "Add Label " + link->getPath() + " : " + t.getMessage());
            if (links.size() == 1)
                t.showErrorMessage();
        }
    }
    context.flags |= ActionContext::HANDLED;
}

// The label view's groups and their revisions open as the collections they are.
class LabelTreeUI : public app::ObjectUI {
public:
    bool hasChildren(ActionContext& context) override
    {
        auto* collection = dynamic_cast<ObjectCollection*>(context.object);
        // An object that is no collection is shown as a leaf.
        return collection && collection->hasChildren();
    }
    Ref<VectorObject> getChildren(ActionContext& context) override
    {
        auto* collection = dynamic_cast<ObjectCollection*>(context.object);
        return collection ? collection->getChildren() : nullptr;
    }
};

} // namespace

void registerLabelViewUI(app::ObjectActions* actions)
{
    // The registration takes the object's address, so it has static storage. It keeps no state,
    // which lets one instance serve both classes.
    static LabelTreeUI labels;
    actions->registerObjectUI(&ArchiveLabels::staticClass(), &labels);
    actions->registerObjectUI(&ArchiveChange::staticClass(), &labels);
}

void forgetSkippedDialogs()
{
    // Clears remembered starting values along with the skip marks, so the next dialogs open with
    // the defaults of CommandChoice.
    skippedDialogs().clear();
}

int linkCommandState(SourceFile* file, int id)
{
    // Answers 1 when the test for `id` holds and 3 when it does not or when a query throws, so
    // asking for a state raises no Throwable to the caller.
    try {
        // A bound archive whose file is not there yet (a first check-in that failed) is none.
        if (!file->resolveArchive(false) || !file->getArchive() || !file->getArchive()->exists())
            return id == kCmdCheckIn && !file->getFileName().isEmpty() && file->exists() ? 1 : 3;
        FileArchive* archive = file->getArchive();
        const String user = file->getUserName();
        // Check-in and undo need a lock held by the link's user. Check-out passes when the query
        // without a user name answers false or when that user holds the lock already. Other
        // commands need an archive that loads.
        switch (id) {
        case kCmdCheckIn:
        case kCmdUndoCheckOut:
            return lockedBy(archive, user) ? 1 : 3;
        case kCmdCheckOut:
            return !lockedBy(archive, String()) || lockedBy(archive, user) ? 1 : 3;
        default:
            return archive->load() ? 1 : 3;
        }
    } catch (const Throwable&) {
        return 3;
    }
}

void runLinkCommand(ActionContext& context, int id, SourceFile* file, Project* folder)
{
    // Callers pass either a link or a folder; the folder alone decides whether recursion is
    // possible. The options are asked once, before the loop, and hold for all links.
    const std::optional<CommandChoice> choice = chooseOptions(context, id, folder != nullptr);
    if (!choice)
        return;
    // The vector holds references, so the links stay alive while commands run on them.
    std::vector<Ref<SourceFile>> links;
    if (file)
        links.emplace_back(file);
    else if (folder)
        links = linksOf(folder, choice->recursive);
    const WaitCursor wait;
    WorkFileCommands commands(askReplace(context));
    for (const Ref<SourceFile>& link : links) {
        // Caught per link, so a folder's run goes on after a failure, which leaves a log line such
        // as "Get <path> : <message>".
        try {
            runOne(commands, id, link.get(), *choice);
        } catch (const ERcs& e) {
            logLine(context, String(commandName(id)) + " " + link->getPath() + " : " + e.getMessage());
            // An unchanged file is reported through its link however many links there are; other
            // errors show a box only when a single link was processed.
            if (e.getErrorCode() == static_cast<int>(ArchiveError::NotChanged))
                link->reportArchiveError(e);
            else if (links.size() == 1)
                e.showErrorMessage();
        } catch (const Throwable& t) {
            logLine(context, String(commandName(id)) + " " + link->getPath() + " : " + t.getMessage());
            if (links.size() == 1)
                t.showErrorMessage();
        }
    }
    // Reached after failures too, since these were already logged; only Cancel leaves the flag
    // unset.
    context.flags |= ActionContext::HANDLED;
}

// ---- File links ----

void SourceFileObjectUI::getCommand(ActionContext& context)
{
    // With no folder the choice cannot be recursive, and the link is the one item processed. The
    // other link commands below differ only in the command id.
    runLinkCommand(context, kCmdGet, linkOf(context), nullptr);
}

void SourceFileObjectUI::checkOutCommand(ActionContext& context)
{
    runLinkCommand(context, kCmdCheckOut, linkOf(context), nullptr);
}

void SourceFileObjectUI::checkInCommand(ActionContext& context)
{
    runLinkCommand(context, kCmdCheckIn, linkOf(context), nullptr);
}

void SourceFileObjectUI::synchronizeCommand(ActionContext& context)
{
    runLinkCommand(context, kCmdSynchronize, linkOf(context), nullptr);
}

void SourceFileObjectUI::undoCheckOutCommand(ActionContext& context)
{
    runLinkCommand(context, kCmdUndoCheckOut, linkOf(context), nullptr);
}

void SourceFileObjectUI::addLabelCommand(ActionContext& context)
{
    // A single-element list makes addLabel show its error box if the label fails.
    if (SourceFile* file = linkOf(context))
        addLabel(context, {Ref<SourceFile>(file)});
}

void SourceFileObjectUI::viewRevision(ActionContext& context)
{
    SourceFile* file = linkOf(context);
    const Ref<DlgGetRevision> dialog = file ? buildDialog<DlgGetRevision>(context) : nullptr;
    // A context without a link gives no dialog either, so `file` is non-null from here on.
    if (!dialog || dialog->doModal() != 1)
        return;
    const String revision = dialog->m_revision.trim();
    try {
        const std::vector<std::uint8_t> text = WorkFileCommands().revisionText(file, revision);
        FileArchive* archive = file->getArchive();
        // An empty entry shows the tip revision's number in the title, if the archive has its
        // delta archive at hand. With a tip of 1.7 the title ends in "1.7"; an entered revision is
        // shown as typed, trimmed.
        const String shown = revision.isEmpty() && archive && archive->getDeltaArchive()
                                 ? archive->getDeltaArchive()->tipRev()
                                 : revision;
        app::ObjectActions* actions = context.objectActions;
        const Ref<app::IDocViewerRegistry> viewers = actions ? actions->getViewerRegistry() : nullptr;
        // The text is fetched before the viewer is looked up, so a bad revision is reported even
        // where no viewer registry exists.
        if (!viewers)
            return;
        const Ref<Object> viewer = viewers->createTextViewer(make<MemoryInputStream>(text).get());
        actions->showViewer(ui::componentOf(viewer.get()).get(), file->getPath() + " " + shown);
    } catch (const Throwable& t) {
        logLine(context, "View Revision " + file->getPath() + " : " + t.getMessage());
        t.showErrorMessage();
    }
}

// ---- Folders ----

void ProjectObjectUI::getCommand(ActionContext& context)
{
    // With no link given, runLinkCommand collects the folder's links, from subfolders as well when
    // the choice is recursive.
    runLinkCommand(context, kCmdGet, nullptr, folderOf(context));
}

void ProjectObjectUI::checkOutCommand(ActionContext& context)
{
    runLinkCommand(context, kCmdCheckOut, nullptr, folderOf(context));
}

void ProjectObjectUI::checkInCommand(ActionContext& context)
{
    runLinkCommand(context, kCmdCheckIn, nullptr, folderOf(context));
}

void ProjectObjectUI::synchronizeCommand(ActionContext& context)
{
    runLinkCommand(context, kCmdSynchronize, nullptr, folderOf(context));
}

void ProjectObjectUI::undoCheckOutCommand(ActionContext& context)
{
    runLinkCommand(context, kCmdUndoCheckOut, nullptr, folderOf(context));
}

void ProjectObjectUI::addLabelCommand(ActionContext& context)
{
    // Labelling has no recursive option in its dialog, so the depth comes straight from the
    // context's flag.
    if (Project* folder = folderOf(context))
        addLabel(context, linksOf(folder, recursiveModeOf(context)));
}

void ProjectObjectUI::showStatusView(ActionContext& context)
{
    Project* folder = folderOf(context);
    if (!folder)
        return;
    const WaitCursor wait;
    // The local reference keeps the collection alive during showTree, which takes a bare pointer.
    const auto view = make<StatusViewCollection>(folder, true);
    showTree(context, view.get(), "Status view of " + folder->getName());
}

void ProjectObjectUI::showLabelView(ActionContext& context)
{
    Project* folder = folderOf(context);
    ArchiveSet* set = folder ? folder->getArchiveSet(false) : nullptr;
    // A folder without an archive set has no labels to show, and the command ends silently.
    if (!set)
        return;
    try {
        // Declared inside the try, so the wait cursor is destroyed before the handler shows its
        // message.
        const WaitCursor wait;
        const Ref<IArchiveStore> store = set->getStore();
        if (!store)
            return;
        const Ref<Object> labels = store->getLabels(folder->getUserName(), set, recursiveModeOf(context));
        showTree(context, labels.get(), "Label view of " + folder->getName());
    } catch (const Throwable& t) {
        t.showErrorMessage();
    }
}

} // namespace olv::rcs
