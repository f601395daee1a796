// "LogViewer": a project log shown live as a tree. The log's items are the top rows (or a
// group's sub-items), each item's sub-items its children; rows follow every change of the log
// as it happens, and the view scrolls along with the end of the log while the user looks at
// the end. Enter and F4 hand the selected or the next item to a target that shows where the
// item points.
#pragma once

#include "app/actions/ProjectLog.h"
#include "app/actions/ui/LoopLogListener.h"
#include "app/actions/ui/ObjectTreeViewer.h"

#include "platform/ui/model/ListenerList.h"

namespace olv::app {

// Shows what a log item points at (the file of a location item, at its line).
struct ILogItemTarget : Interface {
    static constexpr Guid IID = Guid::parse("a1c70001-3e5b-4d2a-9c17-6b0f00000010");
    static constexpr const char* s_interfaceName = "ILogItemTarget";
    virtual void showLogItem(LogItem* item) = 0;
};

struct ILogViewer : Interface {
    static constexpr Guid IID = Guid::parse("c3f7cdcb-245d-11d0-bba6-000000000000");
    static constexpr const char* s_interfaceName = "ILogViewer";
    // Shows the log, or only the sub-items of a group of it.
    virtual void setLog(ProjectLog* log, LogItem* group) = 0;
    virtual ProjectLog* getLog() = 0;
    // The target is not held.
    virtual void setTarget(ILogItemTarget* target) = 0;
    virtual void setFollowTail(bool follow) = 0;
};

class LogViewer : public Extends<LogViewer, ObjectTreeViewer, ILogViewer, LogListener> {
public:
    static constexpr const char* s_className = "LogViewer";
    // The viewer's own commands.
    static constexpr int kClear = 1, kViewAsText = 2, kViewLog = 2200, kDelete = 1103, kNextItem = 58128;

    LogViewer() = default;
    ~LogViewer() override;

    void setLog(ProjectLog* log, LogItem* group) override;
    ProjectLog* getLog() override { return m_log.get(); }
    void setTarget(ILogItemTarget* target) override { m_target = target; }
    void setFollowTail(bool follow) override { m_followTail = follow; }

    // The log's notifications, on the message-loop thread.
    void itemChanged(LogItem* item) override;
    void itemAdded(LogItem* parent, LogItem* item) override;
    void itemRemoved(LogItem* item) override;

    Ref<ui::Menu> getViewerPopupMenu() override;
    bool doOwnCommand(int command) override;
    void processKeyEvent(ui::KeyEvent& event) override;
    void pressEnter() override;

    // The selected item, none without a selection.
    LogItem* getSelectedItem();
    // Selects and shows the row after the selected one (the first without a selection) and
    // answers its item; none when the selected row is the last.
    LogItem* selectNextItem();

private:
    // The row of the item, searched from the last row to the first; none when it has none.
    ui::TreeItem findRow(LogItem* item) const;
    ui::TreeItem lastRow() const;
    ui::TreeItem rowAfter(ui::TreeItem row) const;
    // Decides once per turn of the message loop whether the view follows the end: asking a
    // row's place lays out every row, which per added item would cost the square of the log.
    void follow(ui::TreeItem row, LogItem* item);
    void scrollToFollowed();
    void stopListening();
    void showItem(LogItem* item);

    Ref<ProjectLog> m_log;
    Ref<LogItem> m_group;
    Ref<LoopLogListener> m_listener;
    ui::WeakInterface<ILogItemTarget> m_target;
    bool m_followTail = true;
    enum class Follow { Undecided, Following, Staying } m_follow = Follow::Undecided;
    // The newest row to bring into view at the end of this turn.
    Ref<LogItem> m_followed;
};

// Registers the log's classes, the class "LogViewer" and the handlers of log items and logs.
void registerLogViewer(ObjectActions* actions);

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::LogViewer>;
