// DataFile: a file node of the workspace tree. It knows its name, its parent folder and the
// modification time it last saw; everything that touches storage goes through the tree's
// IFileSetActions, reached through the root.
#pragma once

#include "workspace/FileKind.h"
#include "workspace/IFileSetActions.h"

#include "platform/runtime/DataObject.h"
#include "platform/runtime/Date.h"

namespace olv::workspace {

class FileSet;

class DataFile : public Extends<DataFile, DataObject> {
public:
    static constexpr const char* s_className = "DataFile";
    // m_status values.
    static constexpr int kChanged = 0;
    static constexpr int kMissing = 1;

    DataFile();
    explicit DataFile(String name);

    // The folder that holds the file: the parent's path, empty without a parent.
    virtual String getDirectory() const;
    // Reads existence and modification time from storage: missing gives status 1, a changed
    // time status 0; a storage without times changes nothing.
    virtual void refreshStatus();
    // The text by which the node sorts and is found in its parent (its toString).
    virtual const String& getText() const { return m_strFileName; }
    // Whether a sibling whose text equals this one's only ignoring case clashes with it (the
    // workspace's own named nodes); plain files of a folder differ in case on Linux.
    virtual bool clashesInAnyCase() const { return false; }
    String toString() const override { return getText(); }

    const String& getFileName() const { return m_strFileName; }
    FileSet* getParent() const { return m_pParent.get(); }
    // Points the file at a folder without entering it in the folder's lists: a file made on
    // the side (a decompressed copy) still reaches that folder's storage.
    void setParentOnly(FileSet* parent);
    int getStatus() const { return m_status; }
    void setStatus(int status) { m_status = status; }
    // The full path: the directory, "/", the name; the bare name without a parent.
    String getPath() const;
    // The path inside the tree: the parent's relative path, "/", the name.
    String getRelativePath() const;
    FileSet* getRootFileSet() const;
    // Changes the name in memory and keeps the parent's list sorted. Refuses (with
    // IllegalArgumentException, nothing changed) a name whose text a sibling already has.
    void setFileName(const String& name);
    // The file kind of the file's type.
    FileKind getTypeCode() const;
    // The modification time after a status refresh.
    Ref<Date> getLastModified();
    // Replaces the time last seen (storage types do when the file goes away).
    void setLastModified(Ref<Date> time) { m_lastModified = std::move(time); }

    Ref<IFileSetActions> getFileSetActions() const;
    Ref<IFileInfo> getFileInfo();
    int getSize();
    bool exists();
    bool isReadOnly();
    Ref<InputStream> openInputStream();
    Ref<OutputStream> openOutputStream();
    void makeWritable();
    void makeReadOnly();
    void deleteFile();
    void rename(const String& newName);

    static void declareFields(ObjectFields& fields);

protected:
    friend class FileSet;
    // Moves this file to its sorted place after its text changed from `oldText`; throws
    // and leaves the list as it was when a sibling has the new text.
    void resortInParent(const String& oldText);
    // Sets a name field, re-sorting in the parent; restores the field when refused.
    void changeNameField(String& field, const String& value);
    Ref<IFileSetActions> requireActions(const char* operation) const;

    String m_strFileName;
    Weak<FileSet> m_pParent;
    int m_status = 0;
    Ref<Date> m_lastModified;
};

// Joins a directory and a name with "/", without doubling a separator the directory ends in.
String joinPath(const String& directory, const String& name);

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::DataFile>;
