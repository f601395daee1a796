/*
 * Fills and arranges the small forms of the build commands and carries values between them and
 * their data. Each constructor adds the items, layout() places them, and updateData() loads the
 * form with false and takes the user's input back with true. Item numbers follow the order of
 * adding: the label is item 2 and the field or choice item 3, so an item added earlier would shift
 * them.
 */
#include "build/ui/BuildDialogs.h"

#include "build/SettingsCppCompiler.h"

namespace olv::build {

using ui::JFormContainer;

void placeOkCancel(JFormContainer* form)
{
    // The default bounds come first because only x is replaced below; Cancel comes last because it
    // is placed from OK's final position.
    form->setDefaultBounds(ui::DialogLayout::IDOK_ITEM);
    ui::Rectangle ok = form->getItemBounds(ui::DialogLayout::IDOK_ITEM);
    ok.x = -JFormContainer::kMargin;
    form->setItemBounds(ui::DialogLayout::IDOK_ITEM, ok);
    form->alignBelow(ui::DialogLayout::IDCANCEL_ITEM, ui::DialogLayout::IDOK_ITEM, 4);
}

// --- Dlg_BuildProject ---------------------------------------------------------------------

Dlg_BuildProject::Dlg_BuildProject(BuildProject* project) : m_project(project)
{
    setTitle(project ? project->getName() : String());
    JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    form->addLabel("Name");
    form->addTextField(24);
    form->setFocusItem(ITEM_NAME);
}

void Dlg_BuildProject::layout()
{
    JFormContainer* form = getContainer();
    form->setDefaultBounds(2);
    form->alignBelow(ITEM_NAME, 2, 1);
    placeOkCancel(form);
}

// With no project there is nothing to load or store, and the form still closes on OK.
bool Dlg_BuildProject::updateData(bool save)
{
    if (!m_project)
        return true;
    if (!save) {
        setText(ITEM_NAME, m_project->getName());
        return true;
    }
    const String name = getText(ITEM_NAME);
    // An unchanged name leaves the project unmodified, so OK alone does not enable its Save
    // command.
    if (name != m_project->getName()) {
        m_project->setName(name);
        m_project->setModified();
    }
    return true;
}

// --- Dlg_SelectTarget ---------------------------------------------------------------------

namespace {

// The names of a list of the settings.
std::vector<String> namesOf(const ObjectGroup* list)
{
    // A null entry becomes an empty name instead of being skipped, so positions match the
    // settings' list: A, null, C gives three names, and C keeps index 2.
    std::vector<String> names;
    if (list)
        for (const Ref<Object>& entry : list->items())
            names.push_back(entry ? entry->toString() : String());
    return names;
}

} // namespace

Dlg_SelectTarget::Dlg_SelectTarget(const String& title, const String& label,
                                   const std::vector<String>& entries, int current)
    : m_selected(current)
{
    setTitle(title);
    JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    form->addLabel(label);
    form->addChoice();
    for (const String& entry : entries)
        add(ITEM_TARGETS, entry);
    form->setFocusItem(ITEM_TARGETS);
}

Dlg_SelectTarget::Dlg_SelectTarget()
    : Dlg_SelectTarget("Select Target",
                       "Targets:", namesOf(SettingsCppCompiler::getGlobal()->m_cppTargets.get()),
                       SettingsCppCompiler::getGlobal()->m_nCurrentTarget)
{}

Dlg_SelectProject::Dlg_SelectProject()
    : Extends("Select Project",
              "Projects:", namesOf(SettingsCppCompiler::getGlobal()->m_projectTemplates.get()),
              SettingsCppCompiler::getGlobal()->m_nCurrentProject)
{}

void Dlg_SelectTarget::layout()
{
    JFormContainer* form = getContainer();
    form->setDefaultBounds(2);
    form->alignBelow(ITEM_TARGETS, 2, 1);
    // The choice keeps its default height; only its width is set, to 160.
    const ui::Rectangle choice = form->getItemBounds(ITEM_TARGETS);
    form->setItemSize(ITEM_TARGETS, 160, choice.height);
    placeOkCancel(form);
}

bool Dlg_SelectTarget::updateData(bool save)
{
    // m_selected changes only on saving, so until then getSelected() answers the index given to
    // the constructor.
    if (save)
        m_selected = getSel(ITEM_TARGETS);
    else
        setSel(ITEM_TARGETS, m_selected);
    return true;
}

void registerBuildDialogClasses()
{
    registerClass<Dlg_BuildProject>();
    registerClass<Dlg_SelectTarget>();
    registerClass<Dlg_SelectProject>();
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::Dlg_BuildProject>;
template class olv::ClassRecord<olv::build::Dlg_SelectTarget>;
template class olv::ClassRecord<olv::build::Dlg_SelectProject>;
