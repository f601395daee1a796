// The source-control dialogs laid out by dialog templates of the program's resources: the
// folder and file link properties (DlgProject, template 129; DlgSourceFile, 131), the five-way
// question (DlgMultiYesNo, 136) and the options of check-in (DlgCheckIn, 139), get (DlgGet,
// 140), check-out (DlgCheckOut, 141) and undo check-out (DlgUndoCheckOut, 142). Controls are
// addressed by their place in the template; buttons reach processAction with their template
// id. Building one throws when its template cannot be built; no half-built dialog is left.
#pragma once

#include "rcs/Project.h"

#include "resources/ui/Win32DialogLayout.h"

#include "platform/runtime/Date.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::rcs {

class DlgProject : public Extends<DlgProject, resources::Win32DialogLayout> {
public:
    static constexpr const char* s_className = "DlgProject";
    static constexpr int kTemplateId = 129;
    static constexpr int ITEM_NAME = 3, ITEM_PATH = 5, ITEM_PATH_BUTTON = 6, ITEM_DESCRIPTION_LABEL = 7,
                         ITEM_DESCRIPTION = 8, ITEM_ARCHIVE = 10, ITEM_BROWSE = 11;
    static constexpr int ID_PATH = 3, ID_BROWSE = 1005;

    DlgProject();

    // Takes the folder's name ("New Folder" when it has none), path, description and
    // archive path.
    void setProject(Project* project);
    Project* getProject() const { return m_project; }

    bool updateData(bool save) override;
    // Refuses an empty name and the name of a sibling folder.
    bool validateData() override;
    void processAction(int id) override;
    // With source control off the dialog ends below "Path...".
    void layout() override;

    String m_name;
    String m_path;
    String m_description;
    String m_archivePath;

private:
    void browsePath();
    void browseArchive();

    Project* m_project = nullptr; // not held: the dialog lives within the command
};

class DlgSourceFile : public Extends<DlgSourceFile, resources::Win32DialogLayout> {
public:
    static constexpr const char* s_className = "DlgSourceFile";
    static constexpr int kTemplateId = 131;
    static constexpr int ITEM_NAME = 3, ITEM_DIRECTORY = 5, ITEM_MODIFIED = 8, ITEM_CREATED = 10,
                         ITEM_SIZE = 12, ITEM_READ_ONLY = 14, ITEM_HIDDEN = 15, ITEM_ARCHIVE_ATTRIBUTE = 16,
                         ITEM_DESCRIPTION = 18, ITEM_STATUS = 21, ITEM_ARCHIVE = 22;
    static constexpr int ID_BROWSE_FILE = 1027, ID_BROWSE_ARCHIVE = 1005;

    DlgSourceFile();

    // Takes the link's names, directory, status, archive path and what the file system says
    // of its work file: dates, size and attributes (their boxes disabled when there is none).
    void setSourceFile(SourceFile* file);

    bool updateData(bool save) override;
    // Refuses an empty name and the name of another file of the folder.
    bool validateData() override;
    void processAction(int id) override;
    // With source control off the dialog ends below the attributes.
    void layout() override;

    String m_displayName;
    String m_fileName;
    String m_directory;
    String m_description;
    String m_archivePath;
    Ref<Date> m_modified;
    Ref<Date> m_created;
    int m_size = -1;
    String m_status;
    bool m_readOnly = false;
    bool m_hidden = false;
    bool m_archiveAttribute = false;

private:
    void browseFile();
    void browseArchive();

    SourceFile* m_sourceFile = nullptr; // not held: the dialog lives within the command
    bool m_hasFileInfo = false;
};

class DlgMultiYesNo : public Extends<DlgMultiYesNo, resources::Win32DialogLayout> {
public:
    static constexpr const char* s_className = "DlgMultiYesNo";
    static constexpr int kTemplateId = 136;
    static constexpr int ITEM_PICTURE = 5, ITEM_MESSAGE = 6;
    static constexpr int kYes = 1, kNo = 2, kYesAll = 3, kNoAll = 4, kCancel = 5;

    // The template's picture names a bitmap the resources do not hold: the question icon of
    // the window library stands in its place.
    DlgMultiYesNo();

    // 1 Yes, 2 No, 3 Yes All, 4 No All; "&Cancel" and Escape answer as "&No".
    int doModal() override;
    bool updateData(bool save) override;
    void processAction(int id) override;

    String m_message;

protected:
    int buttonResult(int) const override { return 0; }

private:
    int m_answer = 0;
};

class DlgCheckIn : public Extends<DlgCheckIn, resources::Win32DialogLayout> {
public:
    static constexpr const char* s_className = "DlgCheckIn";
    static constexpr int kTemplateId = 139;

    DlgCheckIn();
    bool updateData(bool save) override;

    bool m_keepCheckedOut = false;
    bool m_recursive = false;
    bool m_removeLocalCopy = false;
    String m_version;
    String m_label;
    String m_comment;
    bool m_skipDialog = false;
};

// The fields of get and check-out, and the "Advanced" switch that hides their lower rows.
struct GetOptionFields {
    static constexpr int ITEM_RECURSIVE = 2, ITEM_SECOND = 3, ITEM_VERSION = 5, ITEM_REPLACE = 7,
                         ITEM_SKIP = 8, ITEM_ADVANCED = 9;
    static constexpr int ID_ADVANCED = 1019;

    bool m_recursive = false;
    // "&Make Writable" of get, "&Don't get local copy" of check-out.
    bool m_secondOption = false;
    bool m_skipDialog = false;
    String m_version;
    // "Ask", "Replace", "Skip" or "Merge", by position.
    int m_replaceWritable = 0;
    bool m_expanded = true;
    // The template's height, kept to undo the shortening.
    int m_fullHeight = -1;
};

class DlgGet : public Extends<DlgGet, resources::Win32DialogLayout>, public GetOptionFields {
public:
    static constexpr const char* s_className = "DlgGet";
    static constexpr int kTemplateId = 140;
    DlgGet();
    bool updateData(bool save) override;
    void processAction(int id) override;
};

class DlgCheckOut : public Extends<DlgCheckOut, resources::Win32DialogLayout>, public GetOptionFields {
public:
    static constexpr const char* s_className = "DlgCheckOut";
    static constexpr int kTemplateId = 141;
    DlgCheckOut();
    bool updateData(bool save) override;
    void processAction(int id) override;
};

class DlgUndoCheckOut : public Extends<DlgUndoCheckOut, resources::Win32DialogLayout> {
public:
    static constexpr const char* s_className = "DlgUndoCheckOut";
    static constexpr int kTemplateId = 142;
    static constexpr int ITEM_RECURSIVE = 2, ITEM_LOCAL_COPY = 4, ITEM_SKIP = 5;

    DlgUndoCheckOut();
    bool updateData(bool save) override;

    bool m_recursive = false;
    bool m_skipDialog = false;
    // "Default", "Replace", "Delete" or "Leave", by position.
    int m_localCopy = 0;
};

// The node of the archive tree chosen in "Browse" (files shown and a file required, or folders
// alone), opened at `selected` and placed as the source-control dialogs place it; none for
// Cancel. The tree asks `actions` (the process's when none) for the nodes' children.
Ref<Object> browseArchiveTree(RootArchiveSet* root, bool showFiles, Object* selected,
                              app::ObjectActions* actions = nullptr);

// The name of a link's status word 0 to 7 ("unknown" ... "no archive"); empty for any other.
String statusName(int status);

// Registers the seven dialogs' classes.
void registerTemplateDialogs();

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::DlgProject>;
extern template class olv::ClassRecord<olv::rcs::DlgSourceFile>;
extern template class olv::ClassRecord<olv::rcs::DlgMultiYesNo>;
extern template class olv::ClassRecord<olv::rcs::DlgCheckIn>;
extern template class olv::ClassRecord<olv::rcs::DlgGet>;
extern template class olv::ClassRecord<olv::rcs::DlgCheckOut>;
extern template class olv::ClassRecord<olv::rcs::DlgUndoCheckOut>;
