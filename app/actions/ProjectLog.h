// The project log: a tree of messages that actions, builds, tool runs and the debugger leave
// for the user. LogItem is a plain line with child items, TimeLogItem a timed step,
// FileLocationLogItem a place in a source file. Code writes through a LogWriter (which log,
// under which item); listeners hear of every addition, removal and change.
//
// Workers add items while the message loop reads them, so the log and every item's child
// list are guarded. Listeners are told under the log's lock, in the order the changes were
// made; a listener that reaches widgets goes through LoopLogListener (actions UI library),
// which hands the notifications to the message-loop thread in that same order.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/Thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace olv::app {

class LogItem : public Extends<LogItem, DataObject> {
public:
    static constexpr const char* s_className = "LogItem";
    LogItem();
    explicit LogItem(String text);

    String toString() const override { return m_text; }
    const String& getText() const { return m_text; }

    // A snapshot of the child items, safe while writers add more.
    std::vector<Ref<LogItem>> getChildren() const;
    int getChildCount() const;
    bool hasChildren() const { return getChildCount() > 0; }

    static void declareFields(ObjectFields& fields);

    String m_text;
    Ref<ObjectGroup> m_objects;

private:
    friend class ProjectLog;
    // Both answer the child count after the change.
    int appendChild(LogItem* item);
    int removeLastChild();

    mutable std::mutex m_childLock;
};

// A step that shows how long it took: " (Not Started)", " (Not finished)" or " (n ms)".
class TimeLogItem : public Extends<TimeLogItem, LogItem> {
public:
    static constexpr const char* s_className = "TimeLogItem";
    TimeLogItem() = default;
    explicit TimeLogItem(String text) : Extends(std::move(text)) {}
    // A step whose times are already known (as a record read back carries them).
    TimeLogItem(String text, std::int64_t start, std::int64_t end);

    // Both answer the time they set, in milliseconds. Finishing tells no listener: the writer
    // that added the item reports the change (LogWriter::notifyChanged).
    std::int64_t start();
    std::int64_t finish();
    std::int64_t getStart() const { return m_start.load(); }
    std::int64_t getEnd() const { return m_end.load(); }

    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    // Written by the worker that runs the step while the message loop shows it.
    std::atomic<std::int64_t> m_start{0};
    std::atomic<std::int64_t> m_end{0};
};

// Holds a started step for the code that runs it. When the step is left by a failure, the
// guard finishes the item at the time of the failure (telling no listener) and lets it go; the
// item stays in the log wherever it was added. On the normal path the code takes the item back
// with release() and finishes it itself.
class TimeLogItemGuard {
public:
    explicit TimeLogItemGuard(Ref<TimeLogItem> item) : m_item(std::move(item)) {}
    ~TimeLogItemGuard()
    {
        if (m_item)
            m_item->finish();
    }
    TimeLogItemGuard(const TimeLogItemGuard&) = delete;
    TimeLogItemGuard& operator=(const TimeLogItemGuard&) = delete;

    TimeLogItem* get() const { return m_item.get(); }
    Ref<TimeLogItem> release() { return std::move(m_item); }

private:
    Ref<TimeLogItem> m_item;
};

// "Foo.java(12, 5):missing ;", or "Foo.java(12):missing ;" without a column.
class FileLocationLogItem : public Extends<FileLocationLogItem, LogItem> {
public:
    static constexpr const char* s_className = "FileLocationLogItem";
    static constexpr int kNoColumn = -1;
    FileLocationLogItem() = default;
    FileLocationLogItem(String fileName, int line, int column, String text);

    String toString() const override;
    static void declareFields(ObjectFields& fields);

    int m_lineNumber = 0;
    int m_col = kNoColumn;
    String m_fileName;
};

// Told of every change of a log, under the log's lock and on the thread that made it.
struct LogListener : Interface {
    static constexpr Guid IID = Guid::parse("a1c70001-3e5b-4d2a-9c17-6b0f00000001");
    static constexpr const char* s_interfaceName = "LogListener";
    // The item's text or children changed.
    virtual void itemChanged(LogItem* item) = 0;
    // The item was appended under the parent, or at the top level when the parent is none.
    virtual void itemAdded(LogItem* parent, LogItem* item) = 0;
    // The item was taken from the top level.
    virtual void itemRemoved(LogItem* item) = 0;
};

class ProjectLog : public Extends<ProjectLog, DataObject> {
public:
    static constexpr const char* s_className = "ProjectLog";

    // Listeners are not held. Once removeListener returns, the listener is not being told
    // anything, on any thread.
    void addListener(LogListener* listener);
    void removeListener(LogListener* listener);
    // Adds the listener and answers, in the same step, the group's child items (the top-level
    // items when none): a view filled from the answer then hears of every later change, and of
    // none that the answer holds already.
    std::vector<Ref<LogItem>> listen(LogListener* listener, LogItem* group = nullptr);

    // Appends a line at the top level; the log holds the new item.
    LogItem* addText(const String& text);
    // Appends the item under the parent (top level when none) and tells the listeners; the
    // first child of a parent also reports the parent changed.
    void add(LogItem* parent, LogItem* item);
    // 0 when the top-level item was removed, negative when it is not at the top level.
    int removeItem(LogItem* item);
    // Takes the last child of the parent (the last top-level item when none) without telling
    // the listeners.
    void removeLast(LogItem* parent);
    // Removes every top-level item, the last first, telling the listeners of each.
    void clear();
    // change > 0: itemAdded; change < 0: itemRemoved; 0: itemChanged; to every listener in
    // the order they were added.
    void notifyListeners(LogItem* parent, LogItem* item, int change);

    // A snapshot of the top-level items.
    std::vector<Ref<LogItem>> getItems() const;
    int getItemCount() const;

private:
    mutable SyncObject m_lock;
    std::vector<Ref<LogItem>> m_items;
    std::vector<LogListener*> m_listeners;
};

// Where code writes its log items: a log (held) and the item under which items go (held as
// well, so that a writer on a worker keeps its place even when the log drops the item). A
// writer without a log is the null writer.
class LogWriter {
public:
    LogWriter() = default;
    explicit LogWriter(ProjectLog* log) : m_log(log) {}
    // The item is appended to the log's top level first, then becomes the parent.
    LogWriter(ProjectLog* log, LogItem* item);
    // beginChild(outer, item).
    LogWriter(const LogWriter& outer, LogItem* item) { beginChild(outer, item); }

    ProjectLog* getLog() const { return m_log.get(); }
    LogItem* getParent() const { return m_parent.get(); }
    bool isNull() const { return !m_log; }

    // Writes at the top level of that log from now on.
    void setLog(ProjectLog* log);
    // Throws IllegalStateException for the null writer.
    void add(LogItem* item) const;
    // The new item is held by the log, not by the caller.
    LogItem* addText(const String& text) const;
    // Takes the outer writer's log; a given item is added through the outer writer and becomes
    // this writer's parent (none: this writer writes at the top level).
    void beginChild(const LogWriter& outer, LogItem* item);
    void notifyChanged(LogItem* item) const;
    // Takes the last item written at this writer's level, telling no listener.
    void removeLast() const;

private:
    ProjectLog& log() const;
    Ref<ProjectLog> m_log;
    Ref<LogItem> m_parent;
};

// Registers the log's classes with their field lists; a second call changes nothing.
void registerLogClasses();

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::LogItem>;
extern template class olv::ClassRecord<olv::app::TimeLogItem>;
extern template class olv::ClassRecord<olv::app::FileLocationLogItem>;
extern template class olv::ClassRecord<olv::app::ProjectLog>;
