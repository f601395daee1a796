/*
 * Lets the user choose a folder or file from a tree in a dialog with OK and Cancel. setRoot fills
 * the tree and decides whether only files count, and setSelection moves to a starting choice.
 * While the dialog is up, selection changes switch the OK button through selectionIsValid. On
 * acceptance updateData copies the tree's selection into m_selection, which is null if the choice
 * does not fit.
 */
#include "workspace/ui/DlgBrowseFileSet.h"

#include "workspace/ui/FileSetTreeViewer.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/TreeControl.h"

#include <QItemSelectionModel>
#include <QTreeView>

namespace olv::workspace {

namespace {

// The child item of `parent` that shows `object`, or none.
ui::TreeItem childShowing(ui::ITree* tree, ui::TreeItem parent, Object* object)
{
    // Compares by identity, and looks only at direct children that already have an item in the
    // tree.
    for (int i = 0; i < tree->getChildCount(parent); ++i)
        if (tree->getItemObject(tree->getChild(parent, i)) == object)
            return tree->getChild(parent, i);
    return nullptr;
}

} // namespace

DlgBrowseFileSet::DlgBrowseFileSet()
{
    setTitle("Browse");
    ui::JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    form->addComponent("FileSetTreeViewer", true);
    form->setFocusItem(ITEM_TREE);
    // The viewer is looked up before the actions are passed on, since setObjectActions does
    // nothing without it. The other methods also allow for a null viewer.
    m_viewer = dynamic_cast<FileSetTreeViewer*>(ui::holderOf(form->getItemComponent(ITEM_TREE)).get());
    setObjectActions(app::ObjectActions::getGlobal());
}

void DlgBrowseFileSet::setObjectActions(app::ObjectActions* actions)
{
    if (m_viewer)
        m_viewer->setObjectActions(actions);
}

void DlgBrowseFileSet::setRoot(Object* root, bool showFiles)
{
    m_root = root;
    m_onlyFiles = showFiles;
    if (!m_viewer)
        return;
    // The file switch is set ahead of the object, so that the tree is filled with the right
    // setting.
    m_viewer->setShowFiles(showFiles);
    m_viewer->setObject(root);
}

void DlgBrowseFileSet::setSelection(Object* selection)
{
    m_selection = selection;
    if (!m_viewer || !selection)
        return;
    // The viewer opens the folders down to a file's folder; the file itself is selected here.
    m_viewer->showViewerLocation(selection);
    auto* file = dynamic_cast<DataFile*>(selection);
    ui::ITree* tree = m_viewer->getTree();
    ui::ITreeControl* control = m_viewer->getTreeControl();
    if (!file || !tree || !control || !control->getSelectedItem())
        return;
    const ui::TreeItem folder = control->getSelectedItem();
    // Goes on only if the viewer really stopped at the file's own folder; otherwise the selection
    // stays where the viewer left it.
    if (tree->getItemObject(folder) != file->getParent())
        return;
    // Expanded first, because childShowing can find the file only among the folder's child items.
    control->expandItem(folder);
    if (const ui::TreeItem item = childShowing(tree, folder, file)) {
        control->selectItem(item);
        control->ensureVisible(item);
    }
}

void DlgBrowseFileSet::layout()
{
    ui::JFormContainer* form = getContainer();
    const ui::Insets margins = form->getMargins();
    form->setItemBounds(ITEM_TREE, {margins.left, margins.top, 240, 160});
    form->setDefaultBounds(IDOK_ITEM);
    ui::Rectangle ok = form->getItemBounds(IDOK_ITEM);
    ok.x = -10;
    form->setItemBounds(IDOK_ITEM, ok);
    // Cancel is placed relative to OK, so OK needs its final bounds first.
    form->alignBelow(IDCANCEL_ITEM, IDOK_ITEM, 4);
}

// With m_onlyFiles a selected folder does not count; without it, any selected object does.
bool DlgBrowseFileSet::selectionIsValid() const
{
    Object* selected = m_viewer ? m_viewer->getSelectedObject() : nullptr;
    return selected && (!m_onlyFiles || dynamic_cast<DataFile*>(selected));
}

void DlgBrowseFileSet::updateOkState()
{
    setEnabled(IDOK_ITEM, selectionIsValid());
}

void DlgBrowseFileSet::beforeShow()
{
    ui::DialogLayout::beforeShow();
    // Sets the button for the selection present at the start, which sends no signal once the
    // connections below are made.
    updateOkState();
    auto* control = m_viewer ? dynamic_cast<ui::JTreeControl*>(m_viewer->getTreeControl()) : nullptr;
    QTreeView* view = control ? control->view() : nullptr;
    if (!view || !view->selectionModel())
        return;
    // Qt keeps the current item and the selection apart, and either can change alone, so both
    // signals are followed. The view is the context object, so the connections end with it.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [this] { updateOkState(); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                     [this] { updateOkState(); });
}

// The selection is stored before validateData runs, so validation can rely on m_selection being
// set and of the right kind.
bool DlgBrowseFileSet::acceptData()
{
    if (updateData(true))
        return validateData();
    ui::messageBox(m_onlyFiles ? "Choose a file." : "Choose a folder.", getTitle(),
                   ui::MB_OK | ui::MB_ICONWARNING);
    return false;
}

bool DlgBrowseFileSet::updateData(bool save)
{
    // Nothing is loaded into the controls here; setRoot and setSelection do that.
    if (!save)
        return true;
    m_selection = m_viewer ? m_viewer->getSelectedObject() : nullptr;
    if (!m_selection)
        return false;
    if (m_onlyFiles && !dynamic_cast<DataFile*>(m_selection.get())) {
        // Cleared so that a refused folder does not remain as the dialog's choice.
        m_selection = nullptr;
        return false;
    }
    return true;
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::DlgBrowseFileSet>;
