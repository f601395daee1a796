/*
 * Tells the object actions what compound-file objects have below them and which commands they
 * take. StgObjectUI serves the file itself and StgPageUI the nodes of its structure view. Neither
 * keeps state: each call casts the context's object and gives an empty answer when it is of
 * another class. A popup command is checked by getCommandState and carried out by doCommand.
 */
#include "archives/ui/StgObjectUI.h"

#include "archives/ArchiveLog.h"
#include "archives/ObjectStg.h"
#include "archives/ui/StgActions.h"

#include "app/actions/ProjectLog.h"
#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectActions.h"

namespace olv::archives {

namespace {

ObjectStg* stgOf(const app::ActionContext& context)
{
    return dynamic_cast<ObjectStg*>(context.object);
}

StgBase* nodeOf(const app::ActionContext& context)
{
    return dynamic_cast<StgBase*>(context.object);
}

} // namespace

bool StgObjectUI::hasChildren(app::ActionContext& context)
{
    const ObjectStg* stg = stgOf(context);
    return stg && stg->size() > 0;
}

Ref<VectorObject> StgObjectUI::getChildren(app::ActionContext& context)
{
    ObjectStg* stg = stgOf(context);
    if (!stg)
        return nullptr;
    // A new vector on each call, so a caller that changes it does not change the file's own list.
    auto children = make<VectorObject>();
    for (int i = 0; i < stg->size(); ++i)
        children->add(Ref<Object>(stg->get(i)));
    return children;
}

Ref<Object> StgObjectUI::createViewer(app::ActionContext& context)
{
    ObjectStg* stg = stgOf(context);
    if (!stg)
        return nullptr;
    // The generic tree shows a vector's elements as its top items: the file is put in one.
    Ref<Object> viewer = globalRuntime().createObject("ObjectTreeViewer");
    auto* objectViewer = findInterface<app::IObjectViewer>(viewer.get());
    if (!objectViewer)
        return nullptr;
    auto top = make<VectorObject>();
    top->add(Ref<Object>(stg));
    // Set before the object, so that the viewer already has the actions when it receives its
    // content.
    if (context.objectActions)
        objectViewer->setObjectActions(context.objectActions);
    objectViewer->setObject(top.get());
    return viewer;
}

Ref<ui::Menu> StgObjectUI::getPopupMenu(app::ActionContext& context)
{
    if (!stgOf(context))
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addItem(menu.get(), kStgSaveAsCommand, "Save As ...");
    ui::MenuHelper::addItem(menu.get(), kStgEnableCompressionCommand, "Enable Compression");
    return menu;
}

int StgObjectUI::getCommandState(app::ActionContext& context, const String& command)
{
    if (!stgOf(context))
        return 0;
    // The command arrives as text while the ids are numbers, so the ids are converted for the
    // comparison.
    return command == String::valueOf(kStgSaveAsCommand) ||
                   command == String::valueOf(kStgEnableCompressionCommand)
               ? 1
               : 0;
}

void StgObjectUI::doCommand(app::ActionContext& context, int command)
{
    ObjectStg* stg = stgOf(context);
    // A foreign object or an unknown id returns before setHandled, so the context is not marked as
    // dealt with.
    if (!stg || (command != kStgSaveAsCommand && command != kStgEnableCompressionCommand))
        return;
    app::LogWriter* writer = context.logWriter;
    // The sink keeps writer as a bare pointer. The scope is local, so it ends with this call;
    // without a writer it is given an empty sink.
    ArchiveLogScope scope(writer ? ArchiveLogSink([writer](const String& line) { writer->addText(line); })
                                 : ArchiveLogSink());
    if (command == kStgSaveAsCommand)
        saveStgAs(stg);
    else
        enableStgCompression(stg);
    // Reached whatever the command achieved, but not when it throws.
    context.setHandled();
}

bool StgPageUI::hasChildren(app::ActionContext& context)
{
    StgBase* node = nodeOf(context);
    // A chain builds its children when it is opened, so its length decides here; other nodes
    // answer for themselves.
    if (auto* chain = dynamic_cast<StgSectorChain*>(node))
        return chain->getLength() > 0;
    return node && node->hasChildren();
}

Ref<VectorObject> StgPageUI::getChildren(app::ActionContext& context)
{
    StgBase* node = nodeOf(context);
    return node ? node->getChildren() : nullptr;
}

void registerStgObjectUI(app::ObjectActions* actions)
{
    // The registry receives plain addresses, so the handlers are static: they must outlive the
    // call, and repeated calls pass the same two objects.
    static StgObjectUI handler;
    static StgPageUI pages;
    if (!actions)
        return;
    actions->registerObjectUI(&ObjectStg::staticClass(), &handler);
    actions->registerObjectUI(&StgBase::staticClass(), &pages);
}

} // namespace olv::archives
