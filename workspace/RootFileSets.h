// Roots end the parent chain, hold their tree's storage (IFileSetActions) and carry their
// whole directory path as their name. RootDisk and DiskVolumes stand for the computer's
// disks: the root "/" and the home folder, under the process-wide "MyComputer" node.
#pragma once

#include "workspace/NamedNodes.h"

#include "platform/runtime/Collections.h"

namespace olv::workspace {

class RootFileSet : public Extends<RootFileSet, FileSet> {
public:
    static constexpr const char* s_className = "RootFileSet";

    // A root whose storage never lists the disk (a plain FileSetType).
    RootFileSet();
    // A root on a directory with the given storage (a plain FileSetType when none).
    RootFileSet(const String& directory, Ref<IFileSetActions> type);

    String getBaseDirectory() const override { return String(); }
    Ref<IFileSetActions> getFileSetActions() const override { return m_type; }

    static void declareFields(ObjectFields& fields);

protected:
    Ref<IFileSetActions> m_type;
};

class RootDisk : public Extends<RootDisk, RootFileSet> {
public:
    static constexpr const char* s_className = "RootDisk";
    RootDisk() = default;
    RootDisk(const String& drive, Ref<IFileSetActions> type) : Extends(drive, std::move(type)) {}
};

class RootNamedFileSet : public Extends<RootNamedFileSet, NamedFileSet> {
public:
    static constexpr const char* s_className = "RootNamedFileSet";

    // A root of named nodes (a NamedFileSetType).
    RootNamedFileSet();

    String getBaseDirectory() const override { return String(); }
    Ref<IFileSetActions> getFileSetActions() const override { return m_type; }

    static void declareFields(ObjectFields& fields);

protected:
    Ref<IFileSetActions> m_type;
};

class DiskVolumes : public Extends<DiskVolumes, DataObject> {
public:
    static constexpr const char* s_className = "DiskVolumes";

    DiskVolumes() = default;
    // One RootDisk per drive of the file system, each with the given storage.
    DiskVolumes(const String& name, const Ref<IFileSetActions>& type);

    String toString() const override { return m_strName; }
    VectorObject* getDisks() const { return m_disks.get(); }
    // The file of that full path in the disk whose path begins it, or none.
    DataFile* findDataFile(const String& fullPath) const;

    // The process-wide "MyComputer", listing every folder on demand.
    static DiskVolumes* getGlobal();

    static void declareFields(ObjectFields& fields);

private:
    String m_strName;
    Ref<VectorObject> m_disks;
};

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::RootFileSet>;
extern template class olv::ClassRecord<olv::workspace::RootDisk>;
extern template class olv::ClassRecord<olv::workspace::RootNamedFileSet>;
extern template class olv::ClassRecord<olv::workspace::DiskVolumes>;
