/*
 * Gives a file node its paths, its status and its place among its siblings, and passes work on
 * storage to the IFileSetActions found through the parent. Without storage the plain queries
 * answer null, -1 or false, while the operations that go through requireActions throw. A new name
 * travels from setFileName through changeNameField to resortInParent, which keeps the parent's
 * list in order.
 */
#include "workspace/DataFile.h"

#include "workspace/FileSet.h"
#include "workspace/FileType.h"
#include "workspace/SortedRename.h"

#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Path.h"

#include <algorithm>

namespace olv::workspace {

String joinPath(const String& directory, const String& name)
{
    if (directory.isEmpty())
        return name;
    // "/" and "a" give "/a", while "/src" and "a" give "/src/a".
    if (directory.endsWith("/"))
        return directory + name;
    return directory + "/" + name;
}

// Starting from time 0 makes the first refreshStatus take over whatever other time the storage
// reports.
DataFile::DataFile() : m_lastModified(make<Date>(0)) {}

DataFile::DataFile(String name) : m_strFileName(std::move(name)), m_lastModified(make<Date>(0)) {}

void DataFile::declareFields(ObjectFields& fields)
{
    fields.addString("m_strFileName", 64, &DataFile::m_strFileName);
    fields.addObject("m_pParent", "FileSet", &DataFile::m_pParent).setParent();
    fields.addInteger("m_status", &DataFile::m_status);
    fields.addTimestamp("m_lastModified", &DataFile::m_lastModified);
}

String DataFile::getDirectory() const
{
    FileSet* parent = getParent();
    return parent ? parent->getPath() : String();
}

String DataFile::getPath() const
{
    // Returns before getDirectory is asked, which a subclass may override.
    if (!getParent())
        return m_strFileName;
    return joinPath(getDirectory(), m_strFileName);
}

String DataFile::getRelativePath() const
{
    // The root's relative path is empty, so a file directly in it answers "/a.c".
    FileSet* parent = getParent();
    return parent ? parent->getRelativePath() + "/" + m_strFileName : m_strFileName;
}

FileSet* DataFile::getRootFileSet() const
{
    FileSet* parent = getParent();
    return parent ? parent->getRoot() : nullptr;
}

void DataFile::changeNameField(String& field, const String& value)
{
    // resortInParent reads the new text from the node itself, so it has to run after the field is
    // set.
    changeSortedField(*this, field, value, [this](const String& oldText) { resortInParent(oldText); });
}

void DataFile::setFileName(const String& name)
{
    if (name == m_strFileName)
        return;
    changeNameField(m_strFileName, name);
}

void DataFile::resortInParent(const String& oldText)
{
    FileSet* parent = getParent();
    if (!parent || !parent->m_lstFiles)
        return;
    const String text = toString();
    // The list is out of order while this node carries its new text: look at every sibling.
    const auto& siblings = parent->m_lstFiles->items();
    // The node itself is passed over because it already carries the new text. clashesInAnyCase
    // decides whether "A.txt" and "a.txt" may stand side by side.
    const bool clash = std::any_of(siblings.begin(), siblings.end(), [&](const Ref<Object>& sibling) {
        const String& other = static_cast<const DataFile*>(sibling.get())->getText();
        return sibling.get() != this && (clashesInAnyCase() ? other.equalsIgnoreCase(text) : other == text);
    });
    // Thrown before the file leaves the list, so a refusal does not disturb the order.
    if (clash)
        throw IllegalArgumentException("A file named \"" + text + "\" already exists in " +
                                       parent->getPath());
    // Keeps the file alive between leaving the list and going back in.
    Ref<DataFile> self(this);
    // A file that only points at the folder, as after setParentOnly, is not in the list and has no
    // place to be moved to.
    if (!parent->m_lstFiles->removeObject(this))
        return;
    // m_pParent still names this parent, so addDataFile only inserts and neither counts the file
    // again nor refreshes its status.
    if (parent->addDataFile(self) < 0)
        throw IllegalStateException("cannot re-insert " + oldText + " as " + text);
}

FileKind DataFile::getTypeCode() const
{
    return FileType::categoryOf(*this);
}

Ref<Date> DataFile::getLastModified()
{
    refreshStatus();
    return m_lastModified;
}

Ref<IFileSetActions> DataFile::getFileSetActions() const
{
    FileSet* parent = getParent();
    return parent ? parent->getFileSetActions() : nullptr;
}

void DataFile::setParentOnly(FileSet* parent)
{
    m_pParent = parent;
}

Ref<IFileSetActions> DataFile::requireActions(const char* operation) const
{
    // For operations that mean nothing without storage; the operation's name goes into the
    // message.
    Ref<IFileSetActions> actions = getFileSetActions();
    if (!actions)
        throw IllegalStateException(String(operation) + ": " + m_strFileName + " is in no tree with storage");
    return actions;
}

void DataFile::refreshStatus()
{
    Ref<IFileSetActions> actions = getFileSetActions();
    // A file without storage counts as missing too. The time last seen is left alone.
    if (!actions || !actions->fileExists(this)) {
        m_status = kMissing;
        return;
    }
    Ref<Date> time = actions->getLastModified(this);
    if (!time)
        return; // storage without times (memory, archives): nothing to compare
    // An equal time leaves the status as it was; only a different one sets kChanged and is
    // remembered for the next comparison.
    if (!m_lastModified || !m_lastModified->equals(time.get())) {
        m_status = kChanged;
        m_lastModified = time;
    }
}

Ref<IFileInfo> DataFile::getFileInfo()
{
    Ref<IFileSetActions> actions = getFileSetActions();
    return actions ? actions->getFileInfo(this) : nullptr;
}

int DataFile::getSize()
{
    Ref<IFileSetActions> actions = getFileSetActions();
    return actions ? actions->getSize(this) : -1;
}

bool DataFile::exists()
{
    Ref<IFileSetActions> actions = getFileSetActions();
    return actions && actions->fileExists(this);
}

bool DataFile::isReadOnly()
{
    return requireActions("isReadOnly")->isReadOnly(this);
}

Ref<InputStream> DataFile::openInputStream()
{
    Ref<IFileSetActions> actions = getFileSetActions();
    return actions ? actions->openInputStream(this) : nullptr;
}

Ref<OutputStream> DataFile::openOutputStream()
{
    Ref<IFileSetActions> actions = getFileSetActions();
    return actions ? actions->openOutputStream(this) : nullptr;
}

void DataFile::makeWritable()
{
    requireActions("makeWritable")->makeWritable(this);
}

void DataFile::makeReadOnly()
{
    requireActions("makeReadOnly")->makeReadOnly(this);
}

void DataFile::deleteFile()
{
    requireActions("deleteFile")->deleteFile(this);
}

void DataFile::rename(const String& newName)
{
    requireActions("rename")->renameFile(this, newName);
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::DataFile>;
