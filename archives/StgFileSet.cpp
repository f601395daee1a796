/*
 * Shows the directory tree of an open compound file as workspace folders and files, and applies
 * workspace operations to that file. Populating gives each folder or file object the index of its
 * directory entry; later calls turn the object back into that index, with -1 meaning that no entry
 * stands behind it. Reads reach the compound file through stg() or the weak pointer, while changes
 * to it go through writable() first. The workspace tree and the directory must stay in step, so an
 * operation that touches both checks for refusals before it starts or undoes its first half when
 * the second fails.
 */
#include "archives/StgFileSet.h"

#include "archives/ObjectStg.h"
#include "archives/StgLayout.h"

#include "platform/runtime/Path.h"

namespace olv::archives {

using workspace::DataFile;
using workspace::FileSet;

namespace {

// The message of the read-only file-set types.
[[noreturn]] void throwReadOnly()
{
    throw Exception("Read Only");
}

// The cast gives null for a null pointer as well as for a file of another type, so both answer -1
// and callers need no separate null test.
int entryOf(const DataFile* file)
{
    const auto* stgFile = dynamic_cast<const StgDataFile*>(file);
    return stgFile ? stgFile->getEntryIndex() : -1;
}

int entryOf(const FileSet* set)
{
    const auto* stgSet = dynamic_cast<const StgFileSet*>(set);
    return stgSet ? stgSet->getEntryIndex() : -1;
}

// The storage entry of a folder of this compound file; IllegalStateException for another.
int storageOf(const FileSet* set)
{
    // Index 0, the root storage, passes this test: only negative indexes are refused.
    const int entry = entryOf(set);
    if (entry < 0)
        throw IllegalStateException("folder " + (set ? set->getPath() : String()) +
                                    " is no storage of the compound file");
    return entry;
}

} // namespace

String workspaceNameOf(const String& entryName)
{
    // Separators are replaced before the whole name is tested, so "a/b" becomes "a_b" and passes,
    // while ".." has nothing to replace and becomes "_..". An empty name becomes "_".
    std::string name = entryName.str();
    for (char& c : name)
        if (c == '\0' || Path::isSeparator(c))
            c = '_';
    String shown(std::move(name));
    if (shown.isEmpty() || shown == "." || shown == ".." || Path::isAbsolute(shown))
        shown = "_" + shown;
    return shown;
}

namespace {

// Adds the child under its shown name, or, when a sibling has that name, under the first free
// "name (2)", "name (3)" ...; answers the folder made for a storage.
Ref<FileSet> addChild(FileSet& set, ObjectStg& stg, int child, const String& shown)
{
    const int type = stg.getEntryType(child);
    if (type != stg::kTypeStorage && type != stg::kTypeStream && type != stg::kTypeProperty)
        return nullptr;
    // A negative answer from the add means the name was refused, and the next number is tried.
    // With "a_b" already present, a stored "a/b" is refused as "a_b" at n = 1 and goes in as "a_b
    // (2)" at n = 2.
    for (int n = 1;; ++n) {
        const String name = n == 1 ? shown : shown + String::format(" (%d)", n);
        if (type == stg::kTypeStorage) {
            auto sub = make<StgFileSet>(name, child);
            if (set.addFileSet(sub) >= 0)
                return sub;
        } else if (set.addDataFile(make<StgDataFile>(name, child)) >= 0) {
            return nullptr;
        }
    }
}

} // namespace

void populateStgFileSet(FileSet* folder, ObjectStg& stg, int entry)
{
    // Storages wait on a list rather than in recursion: a hostile file may nest them deeply.
    std::vector<std::pair<Ref<FileSet>, int>> pending{{Ref<FileSet>(folder), entry}};
    while (!pending.empty()) {
        // Both values are copied out before the pop, because add() appends to the same vector and
        // a reference into it would dangle.
        const Ref<FileSet> set = pending.back().first;
        const int storage = pending.back().second;
        pending.pop_back();
        // A child index of -1 means an empty storage, and 0 is the root itself, which cannot be
        // below another entry; neither is walked.
        if (stg.getEntryInt(storage, stg::kChild) < 1)
            continue;
        // Names shown as they are stored go first, so that a cleaned-up name never takes the
        // place of a real one.
        std::vector<std::pair<int, String>> cleaned;
        const auto add = [&](int child, const String& shown) {
            if (Ref<FileSet> sub = addChild(*set, stg, child, shown))
                pending.emplace_back(sub, child);
        };
        for (int child : stg.flattenEntryTree(storage)) {
            const String stored = stg.getEntryName(child);
            const String shown = workspaceNameOf(stored);
            if (shown == stored)
                add(child, shown);
            else
                cleaned.emplace_back(child, shown);
        }
        for (const auto& [child, shown] : cleaned)
            add(child, shown);
    }
}

void RootStgFileSet::populate(ObjectStg* stg)
{
    // The actions object keeps only a weak pointer to the compound file, so the folder tree does
    // not keep that file alive.
    setFileSetActions(make<StgFileSetType>(stg));
    setEntryIndex(0);
    if (stg->getEntryCount() > 0)
        populateStgFileSet(this, *stg, 0);
}

// Throws once the compound file is gone. The plain queries such as getSize() and isReadOnly() test
// m_stg themselves instead, so they still give an answer then.
ObjectStg& StgFileSetType::stg() const
{
    ObjectStg* stg = m_stg.get();
    if (!stg)
        throw IllegalStateException("the compound file of this folder is closed");
    return *stg;
}

ObjectStg& StgFileSetType::writable()
{
    ObjectStg& file = stg();
    if (!file.canWrite())
        throwReadOnly();
    // Both refusals come before the file is marked writable, so a rejected change leaves that flag
    // as it was.
    file.checkChangeable();
    file.setWritable(true);
    return file;
}

Ref<IFileInfo> StgFileSetType::getFileInfo(DataFile* file)
{
    auto* stgFile = dynamic_cast<StgDataFile*>(file);
    if (!stgFile)
        return nullptr;
    ObjectStg* owner = m_stg.get();
    const int entry = stgFile->getEntryIndex();
    // The entry holds the size as a signed 32-bit value; going through uint32_t keeps large sizes
    // positive, so a stored -2147483648 is reported as 2147483648.
    const std::int64_t size = owner && owner->hasEntry(entry)
                                  ? static_cast<std::uint32_t>(owner->getEntryInt(entry, stg::kStreamSize))
                                  : 0;
    return make<StgFileInfo>(Ref<StgDataFile>(stgFile), size);
}

int StgFileSetType::getSize(DataFile* file)
{
    const int entry = entryOf(file);
    ObjectStg* owner = m_stg.get();
    if (!owner || !owner->hasEntry(entry))
        return -1;
    return owner->getEntryInt(entry, stg::kStreamSize);
}

bool StgFileSetType::isReadOnly(DataFile*)
{
    ObjectStg* owner = m_stg.get();
    // Beyond a closed or unwritable file, units shared between chains also make every file
    // read-only, since writing one stream could alter another.
    return !owner || !owner->canWrite() || !owner->getSharedUnits().isEmpty();
}

bool StgFileSetType::fileSetExists(FileSet* set)
{
    return entryOf(set) >= 0;
}

bool StgFileSetType::fileExists(DataFile* file)
{
    const int entry = entryOf(file);
    ObjectStg* owner = m_stg.get();
    // A stream of length 0 counts as not existing here, although its entry is present.
    return owner && owner->hasEntry(entry) && owner->getEntryInt(entry, stg::kStreamSize) != 0;
}

void StgFileSetType::deleteFile(DataFile* file)
{
    auto* stgFile = dynamic_cast<StgDataFile*>(file);
    if (!stgFile || stgFile->getEntryIndex() < 0)
        return;
    writable().removeEntry(stgFile->getEntryIndex(), storageOf(file->getParent()));
    // Cleared only after the removal succeeded: the object then no longer refers to an entry index
    // that is gone, and a second delete returns at once.
    stgFile->setEntryIndex(-1);
}

bool StgFileSetType::deleteDirectory(FileSet* set)
{
    auto* stgSet = dynamic_cast<StgFileSet*>(set);
    // Index 0 is refused along with -1, so the root storage can never be deleted this way.
    if (!stgSet || stgSet->getEntryIndex() <= 0 || set->getFileCount() > 0 || set->getFileSetCount() > 0)
        return false;
    // Entries the workspace does not show (lock bytes, names it could not show) keep the
    // storage: they are not deleted unseen.
    if (stg().getEntryInt(stgSet->getEntryIndex(), stg::kChild) >= 0)
        return false;
    writable().removeEntry(stgSet->getEntryIndex(), storageOf(set->getParent()));
    stgSet->setEntryIndex(-1);
    return true;
}

Ref<InputStream> StgFileSetType::openInputStream(DataFile* file)
{
    const int entry = entryOf(file);
    if (entry < 0)
        return nullptr;
    return stg().openInputStream(entry);
}

Ref<OutputStream> StgFileSetType::openOutputStream(DataFile* file)
{
    const int entry = entryOf(file);
    if (entry < 0)
        return nullptr;
    return writable().openOutputStream(entry);
}

Ref<FileSet> StgFileSetType::createFileSet(const String& name, FileSet* parent)
{
    if (parent->findFileSet(name))
        return nullptr;
    const int parentEntry = storageOf(parent);
    ObjectStg& file = writable();
    const int entry = file.createStorage(name, parentEntry);
    if (entry <= 0)
        return nullptr;
    auto set = make<StgFileSet>(name, entry);
    // The entry is made first, so a folder the workspace refuses must have its new entry removed
    // again.
    if (parent->addFileSet(set) < 0) {
        file.removeEntry(entry, parentEntry);
        return nullptr;
    }
    return set;
}

Ref<DataFile> StgFileSetType::createDataFile(const String& name, FileSet* parent)
{
    // A compound file's names compare without regard to case: "DATA" is the file "Data".
    if (parent->findDataFile(name))
        return nullptr;
    const int parentEntry = storageOf(parent);
    // The file joins the workspace with index -1 and gets its real index only once the stream
    // exists, so a failure in between needs just the workspace side taken back.
    auto data = make<StgDataFile>(name);
    if (parent->addDataFile(data) < 0)
        return nullptr;
    try {
        ObjectStg& file = writable();
        const int entry = file.createStream(name, parentEntry, 0);
        if (!file.getStream(entry)) {
            parent->removeDataFile(data.get());
            return nullptr;
        }
        data->setEntryIndex(entry);
    } catch (...) {
        // A name the compound file refuses leaves no file behind in the workspace.
        parent->removeDataFile(data.get());
        throw;
    }
    return data;
}

bool StgFileSetType::moveFileSet(FileSet* target, FileSet* set)
{
    auto* stgSet = dynamic_cast<StgFileSet*>(set);
    // Moving a folder into itself or its own subtree would cut it off from the root as a cycle.
    if (!stgSet || !set->getParent() || target->isWithin(set))
        return false;
    if (set->getParent() == target)
        return true;
    // A name clash is found before the entry moves; otherwise the directory would have changed
    // while the workspace folder stayed behind.
    if (target->findFileSet(set->getDirName()))
        return false;
    const int entry = stgSet->getEntryIndex();
    if (entry > 0) {
        // The storage's entry moves too, so that the folder is found there when the file is
        // opened again.
        const int targetEntry = storageOf(target);
        writable().moveEntry(entry, storageOf(set->getParent()), targetEntry);
    }
    return target->addFileSet(Ref<FileSet>(set)) >= 0;
}

bool StgFileSetType::moveDataFile(FileSet* target, DataFile* file)
{
    // A file served by another actions object has an index that means nothing in this compound
    // file, so its bytes are copied rather than its entry moved.
    if (file->getFileSetActions().get() != static_cast<workspace::IFileSetActions*>(this)) {
        copyDataFile(target, file);
        return false;
    }
    if (file->getParent() == target)
        return true;
    if (target->findDataFile(file->getFileName()))
        return false;
    const int entry = entryOf(file);
    if (entry >= 0) {
        const int targetEntry = storageOf(target);
        writable().moveEntry(entry, storageOf(file->getParent()), targetEntry);
    }
    return target->addDataFile(Ref<DataFile>(file)) >= 0;
}

bool StgFileSetType::copyFileIn(FileSet* target, DataFile* file)
{
    if (file->getParent() == target)
        return false;
    // The source is opened before the target is created, so an unreadable source leaves no empty
    // file behind.
    Ref<InputStream> in = file->openInputStream();
    if (!in)
        return false;
    Ref<DataFile> copy = createDataFile(file->getFileName(), target);
    if (!copy)
        return false;
    Ref<OutputStream> out = copy->openOutputStream();
    if (!out)
        return false;
    copyInputStream(*in, *out);
    out->close();
    return true;
}

bool StgFileSetType::copyDataFile(FileSet* target, DataFile* file)
{
    copyFileIn(target, file);
    return false;
}

bool StgFileSetType::copyFileSet(FileSet* target, FileSet* set)
{
    // The folder is copied as a folder of the target with its whole tree, so that files of
    // the same name in different folders all arrive.
    if (!set || target->isWithin(set))
        return false;
    Ref<FileSet> copy = target->getOrCreateFileSet(set->getDirName());
    if (!copy)
        return false;
    bool complete = true;
    if (LinkedListObject* sets = set->getFileSets())
        for (const Ref<Object>& child : std::vector<Ref<Object>>(sets->begin(), sets->end()))
            complete = copyFileSet(copy.get(), static_cast<FileSet*>(child.get())) && complete;
    if (LinkedListObject* files = set->getFiles())
        for (const Ref<Object>& child : std::vector<Ref<Object>>(files->begin(), files->end()))
            complete = copyFileIn(copy.get(), static_cast<DataFile*>(child.get())) && complete;
    return complete;
}

void StgFileSetType::renameFileSet(FileSet* set, const String& newName)
{
    if (newName.equals(set->getDirName()))
        return;
    const int entry = entryOf(set);
    if (entry > 0) {
        ObjectStg& file = writable();
        const int parentEntry = storageOf(set->getParent());
        // The old name is read from the entry, not from the folder, because the two may differ: a
        // folder shown as "a_b" may be stored as "a/b", and undoing must restore the stored form.
        const String oldName = file.getEntryName(entry);
        file.renameEntry(entry, newName, parentEntry);
        try {
            set->setDirName(newName);
        } catch (...) {
            file.renameEntry(entry, oldName, parentEntry);
            throw;
        }
        return;
    }
    // Reached by the root, whose index is 0, and by folders without an entry: only the workspace
    // name changes.
    set->setDirName(newName);
}

void StgFileSetType::renameFile(DataFile* file, const String& newName)
{
    if (newName.equals(file->getFileName()))
        return;
    const int entry = entryOf(file);
    if (entry >= 0) {
        ObjectStg& stgFile = writable();
        const int parentEntry = storageOf(file->getParent());
        const String oldName = stgFile.getEntryName(entry);
        // The entry is renamed first, so a name the compound file refuses with an exception never
        // reaches the workspace; if the workspace throws instead, the entry gets its stored name
        // back.
        stgFile.renameEntry(entry, newName, parentEntry);
        try {
            file->setFileName(newName);
        } catch (...) {
            stgFile.renameEntry(entry, oldName, parentEntry);
            throw;
        }
        return;
    }
    file->setFileName(newName);
}

} // namespace olv::archives

// The header declares this instantiation extern, so the definition that other source files link
// against comes from here.
template class olv::ClassRecord<olv::archives::StgFileSet>;
