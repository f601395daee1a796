#include "rcs/ArchiveSets.h"

#include "rcs/ERcs.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/String.h"

#include <algorithm>

namespace olv::rcs {

namespace {

constexpr int kTextBuffer = 128;

// The store of a tree, found through its root.
Ref<IArchiveStore> storeOfRoot(workspace::FileSet* root)
{
    auto* archiveRoot = dynamic_cast<RootArchiveSet*>(root);
    return archiveRoot ? archiveRoot->getStore() : nullptr;
}

} // namespace

Ref<IArchiveStore> ArchiveSet::getStore()
{
    return storeOfRoot(getRoot());
}

void FileArchive::serialize(Archive& ar)
{
    DataFile::serialize(ar);
    if (ar.isLoading())
        m_status = 0;
}

Ref<IArchiveStore> FileArchive::getStore() const
{
    workspace::FileSet* root = getRootFileSet();
    return root ? storeOfRoot(root) : nullptr;
}

bool FileArchive::load()
{
    if (m_deltaArchive)
        return true;
    if (m_status == kNoArchive)
        return false;
    const Ref<IArchiveStore> store = getStore();
    if (!store)
        throw ERcsArchive("The archive " + m_strFileName + " belongs to no archive tree");
    try {
        m_deltaArchive = store->openArchive(this);
    } catch (const ERcsLex&) {
        m_status = kCorrupt;
        throw;
    } catch (const ERcs& e) {
        if (e.getErrorCode() == static_cast<int>(ArchiveError::NoArchive))
            m_status = kNoArchive;
        throw;
    }
    return m_deltaArchive != nullptr;
}

void FileArchive::refreshArchive()
{
    const Ref<workspace::IFileSetActions> actions = getFileSetActions();
    if (!actions)
        return;
    const Ref<Date> modified = actions->getLastModified(this);
    const std::int64_t time = modified ? modified->getTime() : 0;
    const int size = actions->getSize(this);
    if (time == m_seenTime && size == m_seenSize)
        return;
    m_seenTime = time;
    m_seenSize = size;
    m_deltaArchive = nullptr;
    if (m_status == kNoArchive || m_status == kCorrupt)
        m_status = 0;
}

bool FileArchive::isLockedBy(const String& user)
{
    try {
        if (!load())
            return false;
        if (user.isEmpty())
            return m_deltaArchive->hasLocks();
        // Any lock of the user counts, also several: asking for the one lock would fail.
        return !m_deltaArchive->getLocksOf(user).empty();
    } catch (const Throwable&) {
        return false;
    }
}

RootArchiveSet::RootArchiveSet()
{
    m_strName = "$/";
}

Ref<workspace::IFileSetActions> RootArchiveSet::getFileSetActions() const
{
    return m_store ? queryInterface<workspace::IFileSetActions>(m_store) : nullptr;
}

void RootArchiveSet::setLocation(const String& folder)
{
    setPath(folder);
    m_strName = "$/";
}

Delta* ArchiveDelta::findDelta() const
{
    if (!m_pArchive)
        throw ERcsArchive(ArchiveError::NoArchive);
    if (!m_pArchive->load())
        throw ERcsArchive(ArchiveError::NoArchive);
    return m_pArchive->getDeltaArchive()->findDelta(m_revision);
}

String ArchiveDelta::toString() const
{
    StringBuffer text(kTextBuffer);
    text.append(m_pArchive ? m_pArchive->toString() : String());
    try {
        const Delta* delta = findDelta();
        text.append(" ").append(delta->toString()).append(" ").append(delta->getDateString());
        text.append(" ").append(delta->getAuthor());
        if (delta->isLocked())
            text.append(" Locked by : ").append(delta->getLockedBy());
    } catch (const Throwable&) {
        // An archive that cannot be read still names the revision asked for.
        text.append(" ").append(m_revision);
    }
    return text.toString();
}

void ArchiveDelta::serialize(Archive& ar)
{
    String path = m_pArchive ? m_pArchive->getRelativePath() : String();
    ar.io(path);
    ar.io(m_revision);
    if (ar.isLoading())
        m_pArchive = path.isEmpty() ? nullptr : make<FileArchive>(path);
}

ArchiveChange::ArchiveChange() : m_deltas(make<VectorObject>()) {}

ArchiveChange::ArchiveChange(String name) : m_strName(std::move(name)), m_deltas(make<VectorObject>()) {}

Ref<Date> ArchiveChange::getDate()
{
    if (m_date)
        return m_date;
    m_date = make<Date>(0);
    for (const Ref<Object>& item : *m_deltas) {
        const Delta* delta = static_cast<ArchiveDelta*>(item.get())->findDelta();
        if (const Date* date = delta->getDate(); date && date->compareTo(*m_date) > 0)
            m_date = make<Date>(date->getTime());
    }
    return m_date;
}

String ArchiveChange::toString() const
{
    auto* self = const_cast<ArchiveChange*>(this);
    Ref<Date> date;
    try {
        date = self->getDate();
    } catch (const Throwable&) {
        // The newest date found before the revision that could not be read.
        date = m_date;
    }
    StringBuffer text(kTextBuffer);
    text.append(m_strName).append(" (").append(String::valueOf(m_deltas->size())).append(") ");
    text.append(date ? date->toString() : String());
    return text.toString();
}

void ArchiveChange::serialize(Archive& ar)
{
    ar.io(m_strName);
    ar.io(m_strText);
    ar.ioObject(m_date, "Date");
    if (ar.IsStoring()) {
        m_deltas->serialize(ar);
        return;
    }
    // The group's own list, element by element: only revisions of archives belong in it.
    const std::size_t count = ar.readCount(1);
    m_deltas->clear();
    for (std::size_t i = 0; i < count; ++i) {
        Ref<Object> delta = ar.readObject(ArchiveDelta::s_className);
        if (!delta)
            ar.fail("a label's revision is missing");
        m_deltas->add(std::move(delta));
    }
}

ArchiveChange* ArchiveLabels::getChange(const String& label)
{
    const auto& items = m_changes->items();
    const auto at =
        std::lower_bound(items.begin(), items.end(), label, [](const Ref<Object>& item, const String& name) {
            return static_cast<const ArchiveChange*>(item.get())->getName().compareTo(name) < 0;
        });
    if (at != items.end() && static_cast<ArchiveChange*>(at->get())->getName() == label)
        return static_cast<ArchiveChange*>(at->get());
    auto change = make<ArchiveChange>(label);
    m_changes->add(static_cast<int>(at - items.begin()), change);
    return change.get();
}

bool isArchiveTreePath(const String& path)
{
    if (path.isEmpty() || path.indexOf('\0') >= 0)
        return false;
    // One leading "/" names the tree's root; every segment after it is a plain name.
    const std::string_view rest = path.view().substr(path.charAt(0) == '/' ? 1 : 0);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = rest.find('/', start);
        const std::string_view segment =
            rest.substr(start, end == std::string_view::npos ? end : end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

} // namespace olv::rcs

template class olv::ClassRecord<olv::rcs::ArchiveSet>;
template class olv::ClassRecord<olv::rcs::FileArchive>;
template class olv::ClassRecord<olv::rcs::RootArchiveSet>;
template class olv::ClassRecord<olv::rcs::ArchiveDelta>;
template class olv::ClassRecord<olv::rcs::ArchiveChange>;
template class olv::ClassRecord<olv::rcs::ArchiveLabels>;
