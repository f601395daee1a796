// Named nodes: a file or folder with a display name of its own (by which it sorts and is
// found) that may point at a directory of its own, so a workspace folder can gather files
// and folders from anywhere.
#pragma once

#include "workspace/FileSet.h"

namespace olv::workspace {

// Subclasses with fields of their own write this record first, then theirs.
class NamedDataFile : public Extends<NamedDataFile, DataFile> {
public:
    static constexpr const char* s_className = "NamedDataFile";

    NamedDataFile() = default;
    // From a full path: the last name becomes the file name and the display name, the rest
    // the file's own directory.
    explicit NamedDataFile(const String& fullPath);

    const String& getText() const override { return m_strName; }
    bool clashesInAnyCase() const override { return true; }
    String getDirectory() const override;
    // The edit script between the work file and a revision; none here (revision control
    // overrides it).
    virtual Ref<InputStream> openRevision(const String& revision);
    void serialize(Archive& ar) override;

    const String& getName() const { return m_strName; }
    const String& getOwnPath() const { return m_strPath; }
    void setPath(const String& fullPath);
    void setDirectory(const String& directory);
    // A change of case only is not taken; otherwise the file re-sorts in its parent.
    void setName(const String& name);
    // Makes the file on disk carry its display name.
    void renameToName();
    // The file's own directory emptied (it lies in its parent's directory again).
    void clearOwnPath() { m_strPath = String(); }
    void setOwnPath(const String& path) { m_strPath = path; }

    static void declareFields(ObjectFields& fields);

protected:
    String m_strName;
    String m_strPath;
};

class NamedFileSet : public Extends<NamedFileSet, FileSet> {
public:
    static constexpr const char* s_className = "NamedFileSet";

    NamedFileSet() = default;
    explicit NamedFileSet(const String& fullPath);

    const String& getText() const override { return m_strName; }
    bool clashesInAnyCase() const override { return true; }
    String getBaseDirectory() const override;
    void serialize(Archive& ar) override;

    const String& getName() const { return m_strName; }
    const String& getOwnPath() const { return m_strPath; }
    void setPath(const String& fullPath);
    void setName(const String& name);
    void clearOwnPath() { m_strPath = String(); }
    void setOwnPath(const String& path) { m_strPath = path; }

    static void declareFields(ObjectFields& fields);

protected:
    String m_strName;
    String m_strPath;
};

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::NamedDataFile>;
extern template class olv::ClassRecord<olv::workspace::NamedFileSet>;
