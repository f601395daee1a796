/*
 * Keeps a folder's subfolders and files in two sorted lists, finds, adds and renames them, and
 * hands work on storage to the IFileSetActions that the chain of parents leads to. The searches
 * rely on the order of compareTexts, so a child whose text changes has to be re-sorted, as
 * changeNameField does. m_fileCount caches the number of files in the subtree; below zero it is
 * unknown, and additions and removals are passed up to the root. Searches by name look only at
 * children in memory, while getFiles, getFileSets and findFileSetByPath call loadChildren first.
 */
#include "workspace/FileSet.h"

#include "workspace/SortedRename.h"

#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Path.h"

#include <algorithm>

namespace olv::workspace {

namespace {

// Children sort by their text ignoring case and, of texts equal but for case, by their bytes:
// on Linux "Makefile" and "makefile" are two files, and a folder keeps both.
int compareTexts(const String& a, const String& b)
{
    // Case is ignored first, so "makefile" stands before "Notes"; only a tie goes to the bytes,
    // which put "Makefile" before "makefile".
    const int c = a.compareToIgnoreCase(b);
    return c != 0 ? c : a.compareTo(b);
}

template <class T>
const String& textOf(const Ref<Object>& child)
{
    return static_cast<const T*>(child.get())->getText();
}

// The first child whose text does not compare below `text`. The lists are sorted, so a binary
// search gives what a walk from the start would, also on folders of many thousands of files.
template <class T>
int lowerBound(const LinkedListObject& list, const String& text)
{
    const auto below = [](const Ref<Object>& child, const String& t) {
        return compareTexts(textOf<T>(child), t) < 0;
    };
    const auto& items = list.items();
    // A folder read from disk adds its children in order: one comparison with the last child.
    if (items.empty() || below(items.back(), text))
        return static_cast<int>(items.size());
    return static_cast<int>(std::lower_bound(items.begin(), items.end(), text, below) - items.begin());
}

// The position at which a child of that text goes, or -1 when a child has the same text.
template <class T>
int insertionPoint(const LinkedListObject& list, const String& text)
{
    // In a list of "a" and "c" the text "b" gives 1, "d" gives 2 and "c" gives -1. One comparison
    // is enough, because an equal text can stand at no other position.
    const int at = lowerBound<T>(list, text);
    return at < list.size() && textOf<T>(list.items()[static_cast<std::size_t>(at)]) == text ? -1 : at;
}

// The child of exactly that text; with `anyCase`, failing that, the first whose text equals
// it ignoring case.
template <class T>
T* findInSorted(const Ref<LinkedListObject>& list, const String& name, bool anyCase)
{
    if (!list)
        return nullptr;
    const auto& items = list->items();
    // A folder read from disk asks for each name before adding it, in order: one comparison
    // with the last child.
    if (items.empty() || textOf<T>(items.back()).compareToIgnoreCase(name) < 0)
        return nullptr;
    // Texts equal ignoring case stand together; the exact one is among them.
    const auto first =
        std::lower_bound(items.begin(), items.end(), name, [](const Ref<Object>& child, const String& t) {
            // Ignoring case still fits the list's order, since compareTexts looks at case only
            // between texts that are otherwise equal.
            return textOf<T>(child).compareToIgnoreCase(t) < 0;
        });
    for (auto it = first; it != items.end() && textOf<T>(*it).compareToIgnoreCase(name) == 0; ++it)
        if (textOf<T>(*it) == name)
            return static_cast<T*>(it->get());
    // `first` still marks the start of the run, so "MAKEFILE" finds "Makefile" here.
    if (anyCase && first != items.end() && textOf<T>(*first).compareToIgnoreCase(name) == 0)
        return static_cast<T*>(first->get());
    return nullptr;
}

// The files' indexes in the tree's order, each text once (the first file given that has it).
// Lower-cased copies compared by bytes order the texts as compareToIgnoreCase does; the texts
// themselves then order those equal but for case, as compareTexts does.
std::vector<std::size_t> inTreeOrder(const std::vector<Ref<DataFile>>& files)
{
    // The lower-cased text is made once for each file, not in every comparison. `text` points into
    // the file's own string, so the files must keep their texts while this runs.
    struct Keyed {
        std::string folded;
        const std::string* text;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A null file is refused here, before addDataFiles has touched the list or a parent.
        if (!files[i])
            throw NullPointerException("FileSet::addDataFiles: no file");
        keyed.push_back({files[i]->getText().toLowerCase().str(), &files[i]->getText().str(), i});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (const int c = a.folded.compare(b.folded); c != 0)
            return c < 0;
        if (const int c = a.text->compare(*b.text); c != 0)
            return c < 0;
        // std::sort may leave equal elements in any order; the index makes the file given first
        // come first, and the loop below keeps that one.
        return a.index < b.index;
    });
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (std::size_t k = 0; k < keyed.size(); ++k)
        if (k == 0 || *keyed[k].text != *keyed[k - 1].text)
            order.push_back(keyed[k].index);
    return order;
}

// The sorted children with the files merged in where a single add would put them; a file whose
// text a child has stays out. Marks in `added` the files merged in.
std::vector<Ref<Object>> mergeInTreeOrder(const std::vector<Ref<Object>>& children,
                                          const std::vector<Ref<DataFile>>& files, std::vector<bool>& added)
{
    std::vector<Ref<Object>> merged;
    merged.reserve(children.size() + files.size());
    std::size_t c = 0;
    // Both sides run in the same order, so `c` only moves forward. With children "a", "c" and
    // files "b", "c", "d", "b" goes in after "a", the file "c" is skipped, and "d" first lets the
    // child "c" through: a, b, c, d, with "b" and "d" marked.
    for (const std::size_t i : inTreeOrder(files)) {
        const String& text = files[i]->getText();
        int order = 1;
        while (c < children.size() && (order = compareTexts(textOf<DataFile>(children[c]), text)) < 0)
            merged.push_back(children[c++]);
        // The equal child is not copied yet; a later file or the final insert takes it over.
        if (c < children.size() && order == 0)
            continue;
        merged.push_back(files[i]);
        added[i] = true;
    }
    merged.insert(merged.end(), children.begin() + static_cast<std::ptrdiff_t>(c), children.end());
    return merged;
}

} // namespace

void FileSet::declareFields(ObjectFields& fields)
{
    fields.addString("m_strDirName", 64, &FileSet::m_strDirName);
    fields.addObject("m_pParent", "FileSet", &FileSet::m_pParent).setParent();
    fields.addList("m_lstFileSets", "FileSet", &FileSet::m_lstFileSets);
    fields.addList("m_lstFiles", "DataFile", &FileSet::m_lstFiles);
    // Transient because the count is only a cache, which getTotalFileCount works out again.
    fields.addInteger("m_fileCount", &FileSet::m_fileCount).setTransient();
}

void FileSet::fileAdded(DataFile* file)
{
    // An unknown count stays unknown, but the call still climbs, since an ancestor may know its
    // own.
    if (m_fileCount >= 0)
        ++m_fileCount;
    if (FileSet* parent = getParent())
        parent->fileAdded(file);
}

void FileSet::fileRemoved(DataFile* file)
{
    if (m_fileCount >= 0)
        --m_fileCount;
    if (FileSet* parent = getParent())
        parent->fileRemoved(file);
}

void FileSet::fileChanged(DataFile* file)
{
    if (FileSet* parent = getParent())
        parent->fileChanged(file);
}

void FileSet::fileSetAdded(FileSet* set)
{
    // The folder may bring any number of files, so the count is dropped here and in each ancestor
    // until the next request.
    m_fileCount = -1;
    if (FileSet* parent = getParent())
        parent->fileSetAdded(set);
}

void FileSet::fileSetRemoved(FileSet* set)
{
    m_fileCount = -1;
    if (FileSet* parent = getParent())
        parent->fileSetRemoved(set);
}

void FileSet::fileSetChanged(FileSet* set)
{
    if (FileSet* parent = getParent())
        parent->fileSetChanged(set);
}

String FileSet::getBaseDirectory() const
{
    FileSet* parent = getParent();
    return parent ? parent->getPath() : String();
}

Ref<IFileSetActions> FileSet::getFileSetActions() const
{
    // Asks level by level; in this class the climb ends with null at a folder without a parent.
    FileSet* parent = getParent();
    return parent ? parent->getFileSetActions() : nullptr;
}

Ref<IFileSetActions> FileSet::requireActions(const char* operation) const
{
    Ref<IFileSetActions> actions = getFileSetActions();
    if (!actions)
        throw IllegalStateException(String(operation) + ": " + m_strDirName + " is in no tree with storage");
    return actions;
}

String FileSet::getPath() const
{
    // Recurses through getBaseDirectory up to the root, whose own name starts the path: root
    // "/home" and folder "src" give "/home/src".
    return joinPath(getBaseDirectory(), m_strDirName);
}

String FileSet::getRelativePath() const
{
    // Leaves out the root's name: the root answers an empty string, its folder "src" answers
    // "/src".
    FileSet* parent = getParent();
    return parent ? parent->getRelativePath() + "/" + m_strDirName : String();
}

FileSet* FileSet::getRoot()
{
    FileSet* set = this;
    while (FileSet* parent = set->getParent())
        set = parent;
    return set;
}

LinkedListObject* FileSet::getFileSets()
{
    loadChildren();
    return m_lstFileSets.get();
}

LinkedListObject* FileSet::getFiles()
{
    loadChildren();
    return m_lstFiles.get();
}

int FileSet::getTotalFileCount()
{
    // Only a count above 0 comes from the cache; 0 and -1 count again. The walk uses m_lstFileSets
    // directly and so does not load subfolders that are not in memory.
    if (m_fileCount > 0)
        return m_fileCount;
    int total = getFileCount();
    if (m_lstFileSets)
        for (const Ref<Object>& child : *m_lstFileSets)
            total += static_cast<FileSet*>(child.get())->getTotalFileCount();
    m_fileCount = total;
    return total;
}

FileSet* FileSet::findFileSet(const String& name) const
{
    return findInSorted<FileSet>(m_lstFileSets, name, true);
}

DataFile* FileSet::findDataFile(const String& name) const
{
    return findInSorted<DataFile>(m_lstFiles, name, true);
}

FileSet* FileSet::findFileSetExactly(const String& name) const
{
    return findInSorted<FileSet>(m_lstFileSets, name, false);
}

DataFile* FileSet::findDataFileExactly(const String& name) const
{
    return findInSorted<DataFile>(m_lstFiles, name, false);
}

FileSet* FileSet::findFileSetByPath(const String& relativePath)
{
    // Takes one name off the front in each round. From the root, "/a/b" loses its leading
    // separator, "a" is found and becomes `set`, and "b" has no separator left and ends the walk.
    FileSet* set = this;
    String path = relativePath;
    for (;;) {
        // findFileSet sees only children in memory, so each level is loaded before it is searched.
        set->loadChildren();
        const int sep = Path::getFirstSeparatorIndex(path);
        if (sep < 0)
            return set->findFileSet(path);
        if (sep == 0 && !set->getParent()) {
            path = path.substring(1);
            continue;
        }
        FileSet* child = set->findFileSet(path.substring(0, sep));
        // A separator at the very end, as in "a/", names the folder before it.
        if (!child || sep == path.length() - 1)
            return child;
        set = child;
        path = path.substring(sep + 1);
    }
}

DataFile* FileSet::findDataFileByPath(const String& relativePath)
{
    const String name = Path::getFileName(relativePath);
    const int last = Path::getLastSeparatorIndex(relativePath);
    FileSet* set = this;
    // Expects a leading separator, as getRelativePath gives it: in "/src/a.c" the last one is at 4
    // and the folder part is "src"; in "/a.c" it is at 0 and the file is looked up in this folder.
    if (last > 1) {
        set = findFileSetByPath(relativePath.substring(1, last));
        if (!set)
            return nullptr;
    }
    set->loadChildren();
    return set->findDataFile(name);
}

DataFile* FileSet::findDataFileByFullPath(const String& fullPath, bool recursive)
{
    const String path = getPath();
    if (Path::isParentChild(path, fullPath)) {
        if (fullPath.length() == path.length())
            return nullptr;
        // A folder path that ends in a separator (the root "/") is followed by the name at once.
        int restAt = path.length();
        // For the folder "/src" and "/src/a.c" the character at 4 is the separator and the name
        // starts at 5. For "/" the name starts at 1. Any other character at that place means a
        // different folder whose name merely begins the same.
        if (!(restAt > 0 && Path::isSeparator(path.charAt(restAt - 1)))) {
            if (!Path::isSeparator(fullPath.charAt(restAt)))
                restAt = -1;
            else
                ++restAt;
        }
        if (restAt >= 0) {
            const String rest = fullPath.substring(restAt);
            // A separator in the rest means that a deeper folder holds the file, which is left to
            // the recursion below.
            if (rest.indexOfAny("/\\") < 0) {
                loadChildren();
                // Goes through the files one by one because the list is sorted by getText, which a
                // subclass may override, while the match here is on the file name. An exact name
                // wins over an earlier one that differs in case.
                DataFile* anyCase = nullptr;
                if (m_lstFiles)
                    for (const Ref<Object>& child : *m_lstFiles) {
                        auto* file = static_cast<DataFile*>(child.get());
                        if (file->getFileName() == rest)
                            return file;
                        if (!anyCase && file->getFileName().equalsIgnoreCase(rest))
                            anyCase = file;
                    }
                if (anyCase)
                    return anyCase;
            }
        }
    }
    // When the file lies deeper, nothing above has loaded this folder, so only subfolders already
    // in memory are searched.
    if (recursive && m_lstFileSets)
        for (const Ref<Object>& child : *m_lstFileSets)
            if (DataFile* found = static_cast<FileSet*>(child.get())->findDataFileByFullPath(fullPath, true))
                return found;
    return nullptr;
}

int FileSet::addFileSet(const Ref<FileSet>& set)
{
    if (!set)
        throw NullPointerException("FileSet::addFileSet: no set");
    if (!m_lstFileSets)
        m_lstFileSets = make<LinkedListObject>();
    // The place is found before any parent changes, so a refused folder stays where it was.
    const int at = insertionPoint<FileSet>(*m_lstFileSets, set->getText());
    if (at < 0)
        return -1;
    m_lstFileSets->add(at, set);
    // A folder put back by resortInParent already has this parent; it is then neither announced
    // nor does it reset the counts.
    if (set->getParent() != this) {
        // The old parent lets go first, because removeFileSet clears m_pParent and would wipe out
        // the new value.
        if (FileSet* old = set->getParent())
            old->removeFileSet(set.get());
        set->m_pParent = this;
        set->parentChanged();
        fileSetAdded(set.get());
    }
    return at;
}

int FileSet::addDataFile(const Ref<DataFile>& file)
{
    if (!file)
        throw NullPointerException("FileSet::addDataFile: no file");
    if (!m_lstFiles)
        m_lstFiles = make<LinkedListObject>();
    const int at = insertionPoint<DataFile>(*m_lstFiles, file->getText());
    if (at < 0)
        return -1;
    m_lstFiles->add(at, file);
    if (file->getParent() != this) {
        if (FileSet* old = file->getParent())
            old->removeDataFile(file.get());
        file->m_pParent = this;
        // Needs m_pParent set, since the file reaches its storage through it.
        file->refreshStatus();
        fileAdded(file.get());
    }
    return at;
}

int FileSet::addDataFiles(const std::vector<Ref<DataFile>>& files)
{
    // Sorts the new files and merges them in one pass instead of searching the list for each. The
    // result is the number taken; repeats and texts the folder already has are left out.
    std::vector<bool> added(files.size());
    std::vector<Ref<Object>> merged =
        mergeInTreeOrder(m_lstFiles ? m_lstFiles->items() : std::vector<Ref<Object>>(), files, added);
    // With nothing to add, the list is neither rebuilt nor created.
    if (std::find(added.begin(), added.end(), true) == added.end())
        return 0;
    if (!m_lstFiles)
        m_lstFiles = make<LinkedListObject>();
    // `merged` holds a reference to each child, so clearing the list destroys none of them.
    m_lstFiles->clear();
    for (Ref<Object>& child : merged)
        m_lstFiles->add(std::move(child));
    int count = 0;
    // Parents are set only now, so refreshStatus and fileAdded run with the list complete.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!added[i])
            continue;
        ++count;
        DataFile* file = files[i].get();
        if (file->getParent() == this)
            continue;
        if (FileSet* old = file->getParent())
            old->removeDataFile(file);
        file->m_pParent = this;
        file->refreshStatus();
        fileAdded(file);
    }
    return count;
}

bool FileSet::removeFileSet(FileSet* set)
{
    if (!m_lstFileSets)
        return false;
    // The list may hold the last reference; this one keeps the folder alive until the removal has
    // been told.
    Ref<FileSet> held(set);
    if (!m_lstFileSets->removeObject(set))
        return false;
    set->m_pParent = nullptr;
    fileSetRemoved(set);
    return true;
}

bool FileSet::removeDataFile(DataFile* file)
{
    if (!m_lstFiles)
        return false;
    Ref<DataFile> held(file);
    if (!m_lstFiles->removeObject(file))
        return false;
    file->m_pParent = nullptr;
    fileRemoved(file);
    return true;
}

Ref<FileSet> FileSet::getOrCreateFileSet(const String& name)
{
    // Asks for the exact text, as otherwise a request for "Src" would be answered with an existing
    // "src".
    if (FileSet* found = findFileSetExactly(name))
        return found;
    return requireActions("getOrCreateFileSet")->createFileSet(name, this);
}

Ref<DataFile> FileSet::getOrCreateDataFile(const String& name)
{
    if (DataFile* found = findDataFileExactly(name))
        return found;
    return requireActions("getOrCreateDataFile")->createDataFile(name, this);
}

Ref<FileSet> FileSet::getOrCreateFileSetByPath(const String& relativePath)
{
    // Walks like findFileSetByPath but creates missing folders on the way. Those made before a
    // later step fails are not taken back.
    Ref<FileSet> set(this);
    String path = relativePath;
    for (;;) {
        const int sep = Path::getFirstSeparatorIndex(path);
        if (sep < 0)
            return set->getOrCreateFileSet(path);
        if (sep == 0 && !set->getParent()) {
            path = path.substring(1);
            continue;
        }
        Ref<FileSet> child = set->getOrCreateFileSet(path.substring(0, sep));
        if (!child || sep == path.length() - 1)
            return child;
        set = child;
        path = path.substring(sep + 1);
    }
}

Ref<DataFile> FileSet::getOrCreateDataFileByPath(const String& relativePath)
{
    const int last = Path::getLastSeparatorIndex(relativePath);
    if (last < 0)
        return getOrCreateDataFile(relativePath);
    // A path that ends in a separator has no file name.
    if (last == relativePath.length() - 1)
        return nullptr;
    Ref<FileSet> set = getOrCreateFileSetByPath(relativePath.substring(0, last));
    if (!set)
        return nullptr;
    return set->getOrCreateDataFile(relativePath.substring(last + 1));
}

bool FileSet::moveFileSet(FileSet* set)
{
    return requireActions("moveFileSet")->moveFileSet(this, set);
}

bool FileSet::moveDataFile(DataFile* file)
{
    return requireActions("moveDataFile")->moveDataFile(this, file);
}

void FileSet::rename(const String& newName)
{
    requireActions("rename")->renameFileSet(this, newName);
}

void FileSet::changeNameField(String& field, const String& value)
{
    changeSortedField(*this, field, value, [this](const String& oldText) { resortInParent(oldText); });
}

void FileSet::setDirName(const String& name)
{
    if (name == m_strDirName)
        return;
    changeNameField(m_strDirName, name);
}

void FileSet::resortInParent(const String& oldText)
{
    FileSet* parent = getParent();
    if (!parent || !parent->m_lstFileSets)
        return;
    const String text = toString();
    // The list is out of order while this node carries its new text: look at every sibling.
    const auto& siblings = parent->m_lstFileSets->items();
    const bool clash = std::any_of(siblings.begin(), siblings.end(), [&](const Ref<Object>& sibling) {
        const String& other = static_cast<const FileSet*>(sibling.get())->getText();
        return sibling.get() != this && (clashesInAnyCase() ? other.equalsIgnoreCase(text) : other == text);
    });
    // Thrown before the folder leaves the list, so a refusal does not disturb the order.
    if (clash)
        throw IllegalArgumentException("A folder named \"" + text + "\" already exists in " +
                                       parent->getPath());
    Ref<FileSet> self(this);
    // Taken out directly, not with removeFileSet: m_pParent stays, so addFileSet sees no change of
    // parent.
    if (!parent->m_lstFileSets->removeObject(this))
        return;
    if (parent->addFileSet(self) < 0)
        throw IllegalStateException("cannot re-insert " + oldText + " as " + text);
}

bool FileSet::isReadOnly()
{
    return requireActions("isReadOnly")->isReadOnlySet(this);
}

bool FileSet::exists()
{
    return requireActions("exists")->fileSetExists(this);
}

bool FileSet::hasChildren()
{
    if (getFileCount() > 0 || getFileSetCount() > 0)
        return true;
    Ref<IFileSetActions> actions = getFileSetActions();
    if (!actions)
        return false;
    // An Exception from storage is answered as no children, so callers get a result either way.
    try {
        return actions->hasDiskChildren(this);
    } catch (const Exception&) {
        return false;
    }
}

bool FileSet::scanDisk(bool addSubsets, bool recursive)
{
    requireActions("scanDisk")->scan(this, addSubsets, recursive);
    return true;
}

void FileSet::refresh()
{
    requireActions("refresh")->refresh(this);
}

void FileSet::loadChildren()
{
    // With a count of 0 or -1 each call reaches expand again, so a folder without files passes
    // through here every time.
    if (m_fileCount > 0)
        return;
    if (Ref<IFileSetActions> actions = getFileSetActions())
        actions->expand(this);
}

void FileSet::clearChildren()
{
    // A child still held elsewhere would go on naming this folder as its parent and reach storage
    // through it, so the pointers are cleared before the list.
    if (m_lstFileSets) {
        for (const Ref<Object>& child : *m_lstFileSets)
            static_cast<FileSet*>(child.get())->m_pParent = nullptr;
        m_lstFileSets->clear();
    }
    if (m_lstFiles) {
        for (const Ref<Object>& child : *m_lstFiles)
            static_cast<DataFile*>(child.get())->m_pParent = nullptr;
        m_lstFiles->clear();
    }
    // With the count unknown again, the next loadChildren goes to expand.
    m_fileCount = -1;
    m_listed = false;
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::FileSet>;
