/*
 * Splits full paths into a directory and a last name for file and folder nodes, and stores both
 * with the display name. An empty m_strPath is the shared convention: the node lies in its
 * parent's directory, so the directory getters ask the parent, and the path setters clear the
 * field when the directory equals the parent's. Both constructors run setPath first, because the
 * display name is copied from its result. Both serialize methods handle the base class record
 * before the name part.
 */
#include "workspace/NamedNodes.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Path.h"

namespace olv::workspace {

namespace {

// Bits of the stored flags byte: 3 means that name and path both follow, 0 that neither does.
constexpr std::uint8_t kHasName = 1;
constexpr std::uint8_t kHasPath = 2;

bool isWebLocation(const String& path)
{
    return path.startsWith("http://") || path.startsWith("ftp://");
}

// The flags byte and the optional strings of a named node's record.
void serializeNamePart(Archive& ar, String& name, String& path, const String& ownName)
{
    std::uint8_t flags = 0;
    if (ar.IsStoring()) {
        // A display name equal to the node's own name is not written. Loading fills it in from
        // ownName, so the base record that holds ownName has to be read before this part.
        if (!name.equals(ownName))
            flags |= kHasName;
        if (!path.isEmpty())
            flags |= kHasPath;
    }
    ar.io(flags);
    // A bit outside the two known ones, such as 4, would announce data this reader cannot place.
    if (!ar.IsStoring() && (flags & ~(kHasName | kHasPath)) != 0)
        ar.fail(String::format("named node flags 0x%02x", flags));
    if (flags & kHasName)
        ar.io(name);
    else if (!ar.IsStoring())
        name = ownName;
    if (flags & kHasPath)
        ar.io(path);
}

} // namespace

NamedDataFile::NamedDataFile(const String& fullPath)
{
    setPath(fullPath);
    m_strName = m_strFileName;
}

void NamedDataFile::declareFields(ObjectFields& fields)
{
    fields.addString("m_strName", 64, &NamedDataFile::m_strName);
    fields.addString("m_strPath", 0, &NamedDataFile::m_strPath);
}

void NamedDataFile::serialize(Archive& ar)
{
    serializeClass(ar, &DataFile::staticClass());
    serializeNamePart(ar, m_strName, m_strPath, m_strFileName);
}

String NamedDataFile::getDirectory() const
{
    if (!m_strPath.isEmpty())
        return m_strPath;
    FileSet* parent = getParent();
    return parent ? parent->getPath() : String();
}

Ref<InputStream> NamedDataFile::openRevision(const String&)
{
    return nullptr;
}

void NamedDataFile::setPath(const String& fullPath)
{
    const int last = Path::getLastSeparatorIndex(fullPath);
    // With nothing after the host, the last separator belongs to the "//" (index 6 for http, 5 for
    // ftp). There is no file name to cut off then, and the whole location is kept as the
    // directory.
    if (isWebLocation(fullPath) && last < 7) {
        m_strFileName = String();
        m_strPath = fullPath;
    } else if (last < 0) {
        m_strFileName = fullPath;
        m_strPath = String();
    } else {
        m_strFileName = fullPath.substring(last + 1);
        // "/home/u/a.c" has its last separator at 7 and gives "a.c" in "/home/u". "/a.c" has it at
        // 0, where the cut would leave an empty text, which means the parent's directory, so "/"
        // is stored.
        m_strPath = last == 0 ? String("/") : fullPath.substring(0, last);
    }
    FileSet* parent = getParent();
    if (parent && m_strPath.compareToIgnoreCase(parent->getPath()) == 0)
        m_strPath = String();
}

void NamedDataFile::setDirectory(const String& directory)
{
    FileSet* parent = getParent();
    m_strPath = (parent && directory.compareToIgnoreCase(parent->getPath()) == 0) ? String() : directory;
}

void NamedDataFile::setName(const String& name)
{
    if (name.equalsIgnoreCase(m_strName))
        return;
    changeNameField(m_strName, name);
}

void NamedDataFile::renameToName()
{
    if (m_strPath.isEmpty() && m_strFileName.equalsIgnoreCase(m_strName))
        return;
    FileSet* parent = getParent();
    if (!parent || parent->getPath().isEmpty())
        return;
    rename(m_strName);
}

NamedFileSet::NamedFileSet(const String& fullPath) : Extends(fullPath)
{
    setPath(fullPath);
    m_strName = m_strDirName;
}

void NamedFileSet::declareFields(ObjectFields& fields)
{
    fields.addString("m_strName", 64, &NamedFileSet::m_strName);
    fields.addString("m_strPath", 0, &NamedFileSet::m_strPath);
}

void NamedFileSet::serialize(Archive& ar)
{
    serializeClass(ar, &FileSet::staticClass());
    serializeNamePart(ar, m_strName, m_strPath, m_strDirName);
}

String NamedFileSet::getBaseDirectory() const
{
    if (!m_strPath.isEmpty())
        return m_strPath;
    FileSet* parent = getParent();
    return parent ? parent->getPath() : String();
}

void NamedFileSet::setPath(const String& fullPath)
{
    if (fullPath.isEmpty()) {
        m_strDirName = String();
        return;
    }
    const int last = Path::getLastSeparatorIndex(fullPath);
    if (last < 0) {
        m_strDirName = fullPath;
        m_strPath = String();
        return;
    }
    m_strPath = last == 0 ? String("/") : fullPath.substring(0, last);
    m_strDirName = fullPath.substring(last + 1);
    FileSet* parent = getParent();
    if (parent && m_strPath.compareToIgnoreCase(parent->getPath()) == 0)
        m_strPath = String();
}

void NamedFileSet::setName(const String& name)
{
    if (name.equalsIgnoreCase(m_strName))
        return;
    changeNameField(m_strName, name);
}

} // namespace olv::workspace

// The header declares these instantiations extern, so they must be defined once, here, for the
// program to link.
template class olv::ClassRecord<olv::workspace::NamedDataFile>;
template class olv::ClassRecord<olv::workspace::NamedFileSet>;
