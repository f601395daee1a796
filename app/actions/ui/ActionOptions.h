// ActionOptions: the base of the actions that run one operation over a selection (a file, a
// folder tree, a collection): the subclass does the work on one object, names the run and
// asks its options; the base walks, stops, logs the run as a timed item and picks the thread.
#pragma once

#include "app/actions/ActionRegistry.h"

#include <atomic>
#include <cstdint>

namespace olv::workspace {
class FileSet;
}

namespace olv::app {

class ActionThread;

class ActionOptions : public Extends<ActionOptions, ObjectRefCount, IObjectAction> {
public:
    static constexpr const char* s_className = "ActionOptions";
    // Bits of `flags`.
    // Folder runs descend into sub-folders, collection runs into folders and collections.
    static constexpr std::uint8_t RECURSIVE = 0x01;
    // A nested run that finds these options in its context asks no options again.
    static constexpr std::uint8_t CONFIRMED = 0x02;
    // Each item of a walk goes through run (own log item, own thread choice).
    static constexpr std::uint8_t PER_ITEM = 0x04;
    static constexpr std::uint8_t TIMED = 0x08;
    static constexpr std::uint8_t THREADED = 0x10;

    ActionOptions();
    ~ActionOptions() override;

    // True to go on with the run, false to cancel it.
    virtual bool showOptionsDialog() { return false; }
    // The text of the run's log item: the name, a blank, the object's text.
    virtual void getDescription(String& out, Object* object);
    virtual int processObject(ActionContext&) { return 2; }
    // Called once when a run's work is done.
    virtual void reportResult(ActionContext&) {}
    String getName() override { return "unknown"; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    bool isCacheable(ActionContext&) override { return false; }
    virtual int acceptsObject(ActionContext&) { return 1; }
    int canHandle(ActionContext& context) override { return acceptsObject(context); }
    // Asks the options (unless a confirmed run is already under way), then runs the work here
    // or on an action thread. Always none.
    virtual Ref<Object> run(ActionContext& context);
    Ref<Object> perform(ActionContext& context) override { return run(context); }

    // The work of a run; on an action thread for threaded runs.
    void runBody(ActionContext& context);
    void runOnChildren(workspace::FileSet& folder, ActionContext& context);
    // How a run walks a folder; a subclass may visit the files its own way.
    virtual void walkFolder(workspace::FileSet& folder, ActionContext& context)
    {
        runOnChildren(folder, context);
    }
    void runOnCollection(ObjectCollection& collection, ActionContext& context);

    // Ends the runs of these options at their next item; a new top-level run clears it.
    void requestStop() { m_stopRequested.store(true); }
    // The thread of the last threaded run, or none.
    Ref<ActionThread> getThread() const;

    std::uint8_t flags = RECURSIVE | CONFIRMED | PER_ITEM;

protected:
    // Set by requestStop until the next top-level run; workers of a run may watch it.
    const std::atomic<bool>& stopFlag() const { return m_stopRequested; }

private:
    // Runs one item of a walk; false when the walk is to end.
    bool runItem(Object* item, ActionContext& context, bool walkContainers);
    bool stopRequested(ActionContext& context);

    std::atomic<bool> m_stopRequested{false};
    mutable std::mutex m_threadLock;
    Ref<ActionThread> m_thread;
};

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::ActionOptions>;
