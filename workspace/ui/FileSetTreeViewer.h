// "FileSetTreeViewer": folders and files on disk as a tree, either the whole computer
// ("MyComputer") or one folder, optionally limited to some extensions or to folders alone.
// Its owners set it up through IDirectoryCtrl. A folder is read from disk when its node is
// opened, and only then; asking whether a node can be opened at most peeks at the folder.
#pragma once

#include "workspace/FileSetType.h"

#include "app/actions/ui/ObjectTreeViewer.h"

namespace olv::workspace {

struct IDirectoryCtrl : Interface {
    static constexpr Guid IID = Guid::parse("c3f7cdcc-245d-11d0-bba6-000000000000");
    static constexpr const char* s_interfaceName = "IDirectoryCtrl";
    // Whether files are listed, or folders alone.
    virtual void setShowFiles(bool show) = 0;
    // A flag the file-set browser passes on; nothing reads it.
    virtual void setSecondFlag(bool flag) = 0;
    // Shows the folder (the computer for an empty path) with the files of the extensions in
    // the ";"-separated filter; extensions of earlier calls stay. Answers true.
    virtual bool setRoot(const String& rootPath, const String& filter) = 0;
};

class FileSetTreeViewer : public Extends<FileSetTreeViewer, app::ObjectTreeViewer, IDirectoryCtrl> {
public:
    static constexpr const char* s_className = "FileSetTreeViewer";
    FileSetTreeViewer();

    void setShowFiles(bool show) override { m_showFiles = show; }
    void setSecondFlag(bool flag) override { m_secondFlag = flag; }
    bool setRoot(const String& rootPath, const String& filter) override;

    bool acceptsObject(Object* object) override;
    bool canExpand(ui::TreeItem item) override;
    bool addChildItems(ui::TreeItem item) override;
    // Opens the folders down to a file's folder or a folder, and selects that folder.
    void showViewerLocation(Object* location) override;

    DirFileSetType* getFileSetType() const { return m_fileSetType.get(); }

    static void registerClass();

private:
    bool m_showFiles = true;
    bool m_secondFlag = false;
    // Held by reference: the roots made by setRoot, and files kept elsewhere (recent files),
    // may outlive the viewer and still reach the disk through it.
    Ref<DirFileSetType> m_fileSetType;
};

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::FileSetTreeViewer>;
