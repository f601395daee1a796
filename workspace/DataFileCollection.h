// DataFileCollection: a flat list of the files of a folder tree that a subclass's filter
// takes (the revision-control status views). The files are collected once, on the first
// request for the children; later changes of the tree are not seen.
#pragma once

#include "workspace/FileSet.h"

#include "platform/runtime/Collections.h"

namespace olv::workspace {

class DataFileCollection : public Extends<DataFileCollection, ObjectCollection> {
public:
    static constexpr const char* s_className = "DataFileCollection";

    DataFileCollection();
    DataFileCollection(FileSet* root, bool recursive);

    // The titles of the two status views whose constructors live here.
    static const String& noWorkFileTitle();
    static const String& corruptArchiveTitle();

    // The title; once collected with at least one file, followed by " (n)".
    String toString() const override;
    bool hasProperties() override { return false; }
    Ref<VectorObject> getProperties() override { return nullptr; }
    // True until collected; then whether any file was taken.
    bool hasChildren() override;
    // Collects on the first call (under the wait cursor) and answers the files.
    Ref<VectorObject> getChildren() override;
    // Whether the file belongs in the list; none does in the base.
    virtual bool includeFile(DataFile*) { return false; }

protected:
    DataFileCollection(FileSet* root, bool recursive, String title);
    // A list of lists fills itself: its items are added here and it never walks the tree.
    void addItem(Ref<Object> item);
    String m_title;

private:
    void collect(FileSet* set);

    Ref<VectorObject> m_items;
    std::uint8_t m_loaded = 0;
    // Held, so that the list can still be filled after the tree let go of its root.
    Ref<FileSet> m_root;
    std::uint8_t m_recursive = 0;
};

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::DataFileCollection>;
