// The properties dialogs of the workspace's nodes:
//  - DlgFileSet, "Directory Properties" of a folder: 0 OK, 1 Cancel, 2 "Name", 3 the name
//    (20 columns, focused), 4 "Path", 5 the full path (read only);
//  - DlgNamedFileSet, the same for a named folder, with "Browse..." (6) choosing its path;
//  - DlgDataFile, "File Properties" of a file, built from dialog template 156: the name, the
//    folder, the dates, the size and the attribute boxes as Linux has them (shown, never
//    applied);
//  - DlgNamedDataFile, template 156 with its own texts and no data exchange.
// OK checks every field first and keeps the dialog open, with the reason shown, while one is
// refused; the commands then apply what the dialog holds.
#pragma once

#include "workspace/DataFile.h"
#include "workspace/FileSet.h"

#include "resources/ui/Win32DialogLayout.h"

#include "platform/runtime/Date.h"
#include "platform/ui/DialogLayout.h"

namespace olv::workspace {

class DlgFileSet : public Extends<DlgFileSet, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "DlgFileSet";
    static constexpr int ITEM_NAME_LABEL = 2, ITEM_NAME = 3, ITEM_PATH_LABEL = 4, ITEM_PATH = 5;
    static constexpr int kColumns = 20;

    DlgFileSet();

    // The name the folder shows (a named folder's display name) and its full path.
    void setObject(FileSet* set);
    FileSet* getObject() const { return m_set; }

    bool updateData(bool save) override;
    // Refuses a name the folder cannot take, with the reason shown.
    bool validateData() override;
    void layout() override;

    String name;
    String path;

protected:
    // Shows why OK was refused.
    void refuse(const String& message);
    // The message refusing the name, empty when it is fine.
    virtual String checkName();

    FileSet* m_set = nullptr; // not held: the dialog lives within the command
};

class DlgNamedFileSet : public Extends<DlgNamedFileSet, DlgFileSet> {
public:
    static constexpr const char* s_className = "DlgNamedFileSet";
    static constexpr int ITEM_BROWSE = 6, ID_BROWSE = 6;

    DlgNamedFileSet();

    // A path that is not a folder is refused too.
    bool validateData() override;
    // "Browse...": a folder dialog at the path; the fields then show what the dialog holds.
    void processAction(int actionId) override;
    void layout() override;

protected:
    String checkName() override;
};

class DlgDataFile : public Extends<DlgDataFile, resources::Win32DialogLayout> {
public:
    static constexpr const char* s_className = "DlgDataFile";
    static constexpr int kTemplateId = 156;
    static constexpr int ITEM_NAME = 3, ITEM_PATH = 5, ITEM_MODIFIED = 7, ITEM_CREATED = 9, ITEM_SIZE = 11,
                         ITEM_READ_ONLY = 13, ITEM_HIDDEN = 14, ITEM_ARCHIVE = 15;

    DlgDataFile();

    // The file's name and folder and what its storage knows of it; without that the dates,
    // the size and the boxes stay as the template has them.
    void setObject(DataFile* file);
    DataFile* getObject() const { return m_file; }

    bool updateData(bool save) override;
    bool validateData() override;

    String name;
    String path;
    Ref<Date> modified;
    Ref<Date> created;
    std::int64_t size = -1;
    bool readOnly = false;
    bool hidden = false;
    bool archive = false;

private:
    DataFile* m_file = nullptr; // not held: the dialog lives within the command
};

class DlgNamedDataFile : public Extends<DlgNamedDataFile, DlgFileSet> {
public:
    static constexpr const char* s_className = "DlgNamedDataFile";

    // The form of template 156 in place of the folder form.
    DlgNamedDataFile();

    bool updateData(bool) override { return true; }
    bool validateData() override { return true; }
    void layout() override {}
    void invalidateLayout() override {}
};

// Registers the dialogs with the object runtime under their class names.
void registerFileSetDialogs();

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::DlgFileSet>;
extern template class olv::ClassRecord<olv::workspace::DlgNamedFileSet>;
extern template class olv::ClassRecord<olv::workspace::DlgDataFile>;
extern template class olv::ClassRecord<olv::workspace::DlgNamedDataFile>;
