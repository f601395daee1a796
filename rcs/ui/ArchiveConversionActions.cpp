/*
 * One action class serves both directions of conversion, told apart by the target format it is
 * built with. canHandle decides whether a file can be converted. perform proposes a name, lets the
 * save dialog settle it and hands the file and the chosen path to convertArchive. Registering and
 * unregistering both look an action up by its target format first, so repeated calls do no harm.
 */
#include "rcs/ui/ArchiveConversionActions.h"

#include "workspace/DataFile.h"

#include "platform/runtime/Values.h"
#include "platform/ui/FileDialog.h"

namespace olv::rcs {

ConvertArchiveAction::ConvertArchiveAction(app::IActionRegistry* registry, ArchiveFormat target)
    : Extends(registry, target == ArchiveFormat::CompoundFile ? kToStgName : kToRcsName), m_target(target)
{}

int ConvertArchiveAction::canHandle(app::ActionContext& context)
{
    const std::optional<ArchiveFormat> format =
        archiveFormatOf(dynamic_cast<workspace::DataFile*>(context.object));
    // The optional is tested before it is read; a file already in the target format answers 0.
    return format && *format != m_target ? 1 : 0;
}

String ConvertArchiveAction::proposedPath(const String& path) const
{
    if (m_target == ArchiveFormat::CompoundFile)
        return path + ".stg";
    // The suffix test ignores case, while the cut is made on the original spelling: "Main.c,v.STG"
    // gives "Main.c,v", and "main.c.stg" gives "main.c,v". The other direction appends, so
    // "main.c,v" becomes "main.c,v.stg" and converting back proposes the first name again.
    const String base = path.toLowerCase().endsWith(".stg") ? path.substring(0, path.length() - 4) : path;
    return base.endsWith(",v") ? base : base + ",v";
}

Ref<Object> ConvertArchiveAction::perform(app::ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file)
        return nullptr;
    const Ref<ui::FileDialog> dialog =
        queryInterface<ui::FileDialog>(globalRuntime().createObject("JFileDialog"));
    if (!dialog)
        throw IllegalStateException("no file dialog (class JFileDialog)");
    dialog->setMode(ui::FileDialog::SAVE);
    dialog->setFile(proposedPath(file->getPath()));
    if (!dialog->show() || dialog->getFile().isEmpty())
        return make<Integer>(1);
    const String target = dialog->getFile();
    convertArchive(file, target, m_target);
    if (context.logWriter)
        context.logWriter->addText("Converted " + file->getPath() + " to " + target);
    return make<Integer>(0);
}

namespace {

Ref<ConvertArchiveAction> findConversion(app::IActionRegistry& registry, ArchiveFormat target)
{
    for (const Ref<app::IObjectAction>& action : registry.getAllActions())
        if (auto* ours = dynamic_cast<ConvertArchiveAction*>(action.get());
            ours && ours->getTargetFormat() == target)
            return Ref<ConvertArchiveAction>(ours);
    return nullptr;
}

} // namespace

void registerArchiveConversionActions(app::IActionRegistry* registry)
{
    if (!registry)
        return;
    for (const ArchiveFormat target : {ArchiveFormat::CompoundFile, ArchiveFormat::RcsText})
        if (!findConversion(*registry, target))
            registry->registerAction(make<ConvertArchiveAction>(registry, target).get());
}

void unregisterArchiveConversionActions(app::IActionRegistry* registry)
{
    if (!registry)
        return;
    // The Ref holds the action across the call that takes it out of the registry.
    for (const ArchiveFormat target : {ArchiveFormat::CompoundFile, ArchiveFormat::RcsText})
        if (const Ref<ConvertArchiveAction> action = findConversion(*registry, target))
            registry->unregisterAction(action.get());
}

} // namespace olv::rcs

template class olv::ClassRecord<olv::rcs::ConvertArchiveAction>;
