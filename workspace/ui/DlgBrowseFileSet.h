// "Browse": a modal picker of one folder or file of a tree (a workspace or an archive tree).
// Items: 0 OK, 1 Cancel, 2 the tree (a "FileSetTreeViewer", folders alone or with files).
// The node given as the selection is shown opened and selected; OK takes the selected node,
// and with files shown only a file is taken.
#pragma once

#include "workspace/DataFile.h"
#include "workspace/FileSet.h"

#include "platform/ui/DialogLayout.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::workspace {

class FileSetTreeViewer;

class DlgBrowseFileSet : public Extends<DlgBrowseFileSet, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "DlgBrowseFileSet";
    static constexpr int ITEM_TREE = 2;

    // The tree asks the process's ObjectActions for the nodes' children until told another.
    DlgBrowseFileSet();

    void setObjectActions(app::ObjectActions* actions);

    // The tree shown from its root; with showFiles the files are listed and the choice must be one.
    void setRoot(Object* root, bool showFiles);
    // Opens the tree down to the node and selects it; none selects nothing.
    void setSelection(Object* selection);
    // The chosen node after OK; none when nothing was chosen.
    Object* getSelection() const { return m_selection.get(); }
    FileSetTreeViewer* getTreeViewer() const { return m_viewer; }

    void layout() override;
    bool updateData(bool save) override;
    // Whether the tree's selection can be taken: a node, and a file when only files count.
    bool selectionIsValid() const;

protected:
    // A refused choice says what is wanted ("Choose a file.") and keeps the dialog open.
    bool acceptData() override;
    void beforeShow() override;

private:
    // OK is offered only while the selection can be taken.
    void updateOkState();

    FileSetTreeViewer* m_viewer = nullptr;
    Ref<Object> m_root;
    Ref<Object> m_selection;
    bool m_onlyFiles = true;
};

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::DlgBrowseFileSet>;
