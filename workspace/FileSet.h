// FileSet: a folder node of the workspace tree. Its child folders and files are kept in two
// lists sorted by their text without regard to case (texts equal but for case by their
// bytes), with no two texts equal: on Linux "Makefile" and "makefile" are two files. Changes
// are told up the parent chain; storage goes through the tree's IFileSetActions.
#pragma once

#include "workspace/DataFile.h"

#include "platform/runtime/Assert.h"
#include "platform/runtime/Collections.h"

namespace olv::workspace {

class FileSet : public Extends<FileSet, DataObject> {
public:
    static constexpr const char* s_className = "FileSet";

    FileSet() = default;
    explicit FileSet(String name) : m_strDirName(std::move(name)) {}

    // Notifications, each passed on to the parent; the counters keep m_fileCount in step.
    virtual void fileAdded(DataFile* file);
    virtual void fileRemoved(DataFile* file);
    virtual void fileChanged(DataFile* file);
    virtual void fileSetAdded(FileSet* set);
    virtual void fileSetRemoved(FileSet* set);
    virtual void fileSetChanged(FileSet* set);
    // The directory in which this folder lies: the parent's path, empty without a parent.
    virtual String getBaseDirectory() const;
    // The tree's storage, found through the root; none outside a tree with one.
    virtual Ref<IFileSetActions> getFileSetActions() const;
    // Called right after the set was attached to a new parent.
    virtual void parentChanged() {}
    // The text by which the node sorts and is found in its parent (its toString).
    virtual const String& getText() const { return m_strDirName; }
    // Whether a sibling whose text equals this one's only ignoring case clashes with it (the
    // workspace's own named folders); folders on disk differ in case on Linux.
    virtual bool clashesInAnyCase() const { return false; }
    String toString() const override { return getText(); }

    const String& getDirName() const { return m_strDirName; }
    FileSet* getParent() const { return m_pParent.get(); }
    // True when this set is `ancestor` or lies below it.
    bool isWithin(const FileSet* ancestor) const
    {
        for (const FileSet* s = this; s; s = s->getParent())
            if (s == ancestor)
                return true;
        return false;
    }
    String getPath() const;
    String getRelativePath() const;
    FileSet* getRoot();
    int getFileSetCount() const { return m_lstFileSets ? m_lstFileSets->size() : 0; }
    int getFileCount() const { return m_lstFiles ? m_lstFiles->size() : 0; }
    // The child lists after loading children; none when there are none.
    LinkedListObject* getFileSets();
    LinkedListObject* getFiles();
    // Children by position; the children must have been loaded and the index be in range.
    FileSet* getFileSet(int index) const
    {
        OLV_ASSERT(m_lstFileSets);
        return m_lstFileSets->getAs<FileSet>(index);
    }
    DataFile* getFile(int index) const
    {
        OLV_ASSERT(m_lstFiles);
        return m_lstFiles->getAs<DataFile>(index);
    }
    int getTotalFileCount();

    // The child of that text or, when there is none, the first whose text equals the name
    // ignoring case; children are not loaded.
    FileSet* findFileSet(const String& name) const;
    DataFile* findDataFile(const String& name) const;
    // The child of exactly that text.
    FileSet* findFileSetExactly(const String& name) const;
    DataFile* findDataFileExactly(const String& name) const;
    FileSet* findFileSetByPath(const String& relativePath);
    DataFile* findDataFileByPath(const String& relativePath);
    DataFile* findDataFileByFullPath(const String& fullPath, bool recursive);

    // Insert in sorted order and answer the position, or -1 when a child has the same text
    // (case counts).
    int addFileSet(const Ref<FileSet>& set);
    int addDataFile(const Ref<DataFile>& file);
    // Adds many files as addDataFile would one after the other, in the given order (a file
    // whose text a child or an earlier file of the batch has is left out), but sorted once
    // into the list: single adds in random order shift the children after each insertion.
    // Answers how many were added.
    int addDataFiles(const std::vector<Ref<DataFile>>& files);
    bool removeFileSet(FileSet* set);
    bool removeDataFile(DataFile* file);
    Ref<FileSet> getOrCreateFileSet(const String& name);
    Ref<DataFile> getOrCreateDataFile(const String& name);
    Ref<FileSet> getOrCreateFileSetByPath(const String& relativePath);
    Ref<DataFile> getOrCreateDataFileByPath(const String& relativePath);
    bool moveFileSet(FileSet* set);
    bool moveDataFile(DataFile* file);
    void rename(const String& newName);
    // Changes the name in memory; refuses a name a sibling has, as DataFile::setFileName.
    void setDirName(const String& name);
    bool isReadOnly();
    bool exists();
    bool hasChildren();
    bool scanDisk(bool addSubsets, bool recursive);
    void refresh();
    void loadChildren();
    // Kept unused: part of the folder interface (what a refresh may do); the set types' refresh
    // drops no children yet.
    void clearChildren();
    // Whether the storage has listed this folder since its children were last cleared; a
    // storage that lists folders on demand reads each folder once and re-reads on refresh.
    bool isListed() const { return m_listed; }
    void setListed(bool listed) { m_listed = listed; }

    static void declareFields(ObjectFields& fields);

protected:
    friend class DataFile;
    void resortInParent(const String& oldText);
    void changeNameField(String& field, const String& value);
    Ref<IFileSetActions> requireActions(const char* operation) const;

    String m_strDirName;
    Weak<FileSet> m_pParent;
    Ref<LinkedListObject> m_lstFileSets;
    Ref<LinkedListObject> m_lstFiles;
    int m_fileCount = -1;
    bool m_listed = false;
};

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::FileSet>;
