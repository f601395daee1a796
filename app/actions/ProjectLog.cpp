/*
 * Keeps a tree of log items that some threads extend while others read it, and reports the changes
 * to listeners. The log's lock covers the top-level items, the listeners and the order of
 * notifications, while each item has a lock of its own for its child list. Where both are needed,
 * the log's lock is taken first and the item's second. Readers get copied lists of references, so
 * they can walk them without a lock. A LogWriter carries a log and a parent item and sends its
 * additions through ProjectLog::add.
 */
#include "app/actions/ProjectLog.h"

#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Values.h"

#include <algorithm>

namespace olv::app {

namespace {

// A 64-bit time held in an atomic, read and written by the archive as a plain long.
class AtomicLongAccess : public FieldAccess {
public:
    // The pointer to member lets one class serve both the start and the end time.
    explicit AtomicLongAccess(std::atomic<std::int64_t> TimeLogItem::*member) : m_member(member) {}
    void serialize(Archive& ar, Object* owner) const override
    {
        // The archive works on a local copy because it cannot take the atomic itself; the same
        // three steps serve reading and writing.
        std::int64_t value = field(owner).load();
        ar.io(value);
        field(owner).store(value);
    }
    String toText(Object* owner) const override
    {
        return String::valueOf(static_cast<long long>(field(owner)));
    }

private:
    std::atomic<std::int64_t>& field(Object* owner) const
    {
        // The cast is unchecked, so the owner must be a TimeLogItem. That holds because this
        // access is set only in TimeLogItem::declareFields.
        return static_cast<TimeLogItem*>(owner)->*m_member;
    }
    std::atomic<std::int64_t> TimeLogItem::*m_member;
};

} // namespace

// The child list is made with the first child: most items (a build's lines) never get one.
LogItem::LogItem() = default;

LogItem::LogItem(String text) : m_text(std::move(text)) {}

std::vector<Ref<LogItem>> LogItem::getChildren() const
{
    // The copied references keep the children alive after the lock is released. A child that is
    // not a LogItem is skipped, so the list can be shorter than getChildCount says.
    const std::lock_guard lock(m_childLock);
    std::vector<Ref<LogItem>> children;
    if (m_objects) {
        children.reserve(m_objects->size());
        for (const Ref<Object>& child : *m_objects)
            if (auto* item = dynamic_cast<LogItem*>(child.get()))
                children.emplace_back(item);
    }
    return children;
}

int LogItem::getChildCount() const
{
    const std::lock_guard lock(m_childLock);
    return m_objects ? m_objects->size() : 0;
}

int LogItem::appendChild(LogItem* item)
{
    const std::lock_guard lock(m_childLock);
    // Tested and made under the lock, so two writers adding the first child at once cannot each
    // make a list.
    if (!m_objects)
        m_objects = make<ObjectGroup>();
    m_objects->add(Ref<Object>(item));
    // The count is taken under the same lock as the addition, so exactly one writer sees 1 for a
    // first child.
    return m_objects->size();
}

int LogItem::removeLastChild()
{
    const std::lock_guard lock(m_childLock);
    // The answer is 0 both when there was nothing to remove and when the only child was removed.
    if (!m_objects || m_objects->isEmpty())
        return 0;
    m_objects->remove(m_objects->size() - 1);
    return m_objects->size();
}

void LogItem::declareFields(ObjectFields& fields)
{
    fields.addString("m_text", &LogItem::m_text);
    fields.addObject("m_objects", "ObjectGroup", &LogItem::m_objects);
}

TimeLogItem::TimeLogItem(String text, std::int64_t start, std::int64_t end)
    : Extends(std::move(text)), m_start(start), m_end(end)
{}

std::int64_t TimeLogItem::start()
{
    const std::int64_t now = System::currentTimeMillis();
    m_start.store(now);
    return now;
}

std::int64_t TimeLogItem::finish()
{
    const std::int64_t now = System::currentTimeMillis();
    m_end.store(now);
    return now;
}

String TimeLogItem::toString() const
{
    // Each time is loaded once, so the tests and the subtraction see the same values even if the
    // worker finishes the step meanwhile. Zero stands for a time not set, and the start is tested
    // first. Start 1000 and end 1250 give " (250 ms)"; the 32-bit result holds up to 2147483647
    // ms, a little under 25 days.
    const std::int64_t start = m_start.load();
    const std::int64_t end = m_end.load();
    if (start == 0)
        return m_text + " (Not Started)";
    if (end == 0)
        return m_text + " (Not finished)";
    return m_text + " (" + String::valueOf(static_cast<std::int32_t>(end - start)) + " ms)";
}

void TimeLogItem::declareFields(ObjectFields& fields)
{
    // The times are declared as "long" with an access of their own, as the members are atomics and
    // not plain integers.
    fields.addField("m_start", TypeBase::getBasicType("long"))
        .setAccess(std::make_shared<AtomicLongAccess>(&TimeLogItem::m_start));
    fields.addField("m_end", TypeBase::getBasicType("long"))
        .setAccess(std::make_shared<AtomicLongAccess>(&TimeLogItem::m_end));
}

FileLocationLogItem::FileLocationLogItem(String fileName, int line, int column, String text)
    : Extends(std::move(text)), m_lineNumber(line), m_col(column), m_fileName(std::move(fileName))
{}

String FileLocationLogItem::toString() const
{
    String place = m_fileName + "(" + String::valueOf(m_lineNumber);
    // Only -1 leaves the column out; column 0 is printed, as in "a.c(3, 0):text".
    if (m_col != kNoColumn)
        place = place + ", " + String::valueOf(m_col);
    return place + "):" + m_text;
}

void FileLocationLogItem::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_lineNumber", &FileLocationLogItem::m_lineNumber);
    fields.addInteger("m_col", &FileLocationLogItem::m_col);
    fields.addString("m_fileName", &FileLocationLogItem::m_fileName);
}

void ProjectLog::addListener(LogListener* listener)
{
    const SyncLock lock(m_lock);
    m_listeners.push_back(listener);
}

void ProjectLog::removeListener(LogListener* listener)
{
    // Notifications run under this lock, so waiting for it lets one in progress on another thread
    // end first. One entry is removed per call, so a listener added twice is still told once; an
    // unknown listener changes nothing.
    const SyncLock lock(m_lock);
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

std::vector<Ref<LogItem>> ProjectLog::listen(LogListener* listener, LogItem* group)
{
    // Items are added under this lock, also below a group, so nothing slips in between.
    const SyncLock lock(m_lock);
    m_listeners.push_back(listener);
    return group ? group->getChildren() : m_items;
}

LogItem* ProjectLog::addText(const String& text)
{
    auto item = make<LogItem>(text);
    add(nullptr, item.get());
    // The local reference ends here, so the pointer stays valid only while the log holds the item.
    // A caller that needs it beyond a removal must take a reference of its own.
    return item.get();
}

void ProjectLog::add(LogItem* parent, LogItem* item)
{
    const SyncLock lock(m_lock);
    if (!parent) {
        m_items.emplace_back(item);
        notifyListeners(nullptr, item, 1);
        return;
    }
    // The item is in the list before anyone is told, so a listener that reads the parent's
    // children finds it there. A count of 1 also comes up when removeLast had emptied the list,
    // and then the parent is reported as changed again.
    const int children = parent->appendChild(item);
    notifyListeners(parent, item, 1);
    if (children == 1)
        notifyListeners(nullptr, parent, 0);
}

int ProjectLog::removeItem(LogItem* item)
{
    const SyncLock lock(m_lock);
    auto it =
        std::find_if(m_items.begin(), m_items.end(), [&](const Ref<LogItem>& i) { return i.get() == item; });
    // Items are compared by identity and only at the top level, so an item below a parent gives
    // -1.
    if (it == m_items.end())
        return -1;
    // Held until the listeners have heard of it.
    const Ref<LogItem> removed = *it;
    m_items.erase(it);
    notifyListeners(nullptr, item, -1);
    return 0;
}

void ProjectLog::removeLast(LogItem* parent)
{
    const SyncLock lock(m_lock);
    if (parent)
        parent->removeLastChild();
    else if (!m_items.empty())
        m_items.pop_back();
}

void ProjectLog::clear()
{
    const SyncLock lock(m_lock);
    // Each item leaves the list before its listeners are told, and the list is tested anew on
    // every pass, so a listener may read the log during the call.
    while (!m_items.empty()) {
        // Held until the listeners have heard of it.
        const Ref<LogItem> removed = std::move(m_items.back());
        m_items.pop_back();
        notifyListeners(nullptr, removed.get(), -1);
    }
}

void ProjectLog::notifyListeners(LogItem* parent, LogItem* item, int change)
{
    // add, removeItem and clear already hold this lock when they call, so it must let its own
    // thread in again. LogWriter::notifyChanged comes without it.
    const SyncLock lock(m_lock);
    // A listener may remove itself while it is told.
    const std::vector<LogListener*> listeners = m_listeners;
    for (LogListener* listener : listeners) {
        if (change > 0)
            listener->itemAdded(parent, item);
        else if (change < 0)
            listener->itemRemoved(item);
        else
            listener->itemChanged(item);
    }
}

std::vector<Ref<LogItem>> ProjectLog::getItems() const
{
    const SyncLock lock(m_lock);
    return m_items;
}

int ProjectLog::getItemCount() const
{
    const SyncLock lock(m_lock);
    return static_cast<int>(m_items.size());
}

LogWriter::LogWriter(ProjectLog* log, LogItem* item) : m_log(log)
{
    // "this->" is needed because the parameter hides the method of the same name. A null log with
    // an item throws here; without an item it makes a null writer.
    if (item)
        this->log().add(nullptr, item);
    m_parent = item;
}

void LogWriter::setLog(ProjectLog* log)
{
    m_log = log;
    // The old parent belongs to the previous log's tree; keeping it would file new items there
    // while the new log's listeners were told of them.
    m_parent = nullptr;
}

ProjectLog& LogWriter::log() const
{
    // Writing methods reach the log through this check, so a null writer can be made and passed
    // around and throws only when used.
    if (!m_log)
        throw IllegalStateException("LogWriter: no log to write to");
    return *m_log;
}

void LogWriter::add(LogItem* item) const
{
    log().add(m_parent.get(), item);
}

LogItem* LogWriter::addText(const String& text) const
{
    auto item = make<LogItem>(text);
    add(item.get());
    return item.get();
}

void LogWriter::beginChild(const LogWriter& outer, LogItem* item)
{
    m_log = outer.m_log;
    // The item is added before this writer's parent changes, so a writer may pass itself as outer:
    // the item goes under its old parent and then becomes the new one.
    if (item)
        outer.add(item);
    m_parent = item;
}

void LogWriter::notifyChanged(LogItem* item) const
{
    // No parent is passed, as itemChanged is given the item alone. This is how a finished
    // TimeLogItem gets its new caption shown.
    log().notifyListeners(nullptr, item, 0);
}

void LogWriter::removeLast() const
{
    // Takes whatever is last at that level at this moment, which another writer with the same
    // parent may have added.
    log().removeLast(m_parent.get());
}

void registerLogClasses()
{
    registerClass<LogItem>();
    registerClass<TimeLogItem>();
    registerClass<FileLocationLogItem>();
    registerClass<ProjectLog>();
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::LogItem>;
template class olv::ClassRecord<olv::app::TimeLogItem>;
template class olv::ClassRecord<olv::app::FileLocationLogItem>;
template class olv::ClassRecord<olv::app::ProjectLog>;
