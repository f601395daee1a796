// The project log: item texts, the order and kind of notifications, nested writers, records
// read back from a file, and many writers at once.
#include "app/actions/ProjectLog.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

namespace olv::app {
namespace {

// Writes each notification as a line: "added <parent>/<item>", "changed <item>",
// "removed <item>", texts by toString.
class RecordingListener : public Extends<RecordingListener, CodeObject, LogListener> {
public:
    static constexpr const char* s_className = "RecordingListener";
    void itemChanged(LogItem* item) override { lines.push_back("changed " + item->toString().str()); }
    void itemAdded(LogItem* parent, LogItem* item) override
    {
        // A top-level item has no parent and is written with "-". Texts are taken at the moment of
        // the call, so a line keeps the state a step had then.
        lines.push_back("added " + (parent ? parent->toString().str() : std::string("-")) + "/" +
                        item->toString().str());
    }
    void itemRemoved(LogItem* item) override { lines.push_back("removed " + item->toString().str()); }
    std::vector<std::string> lines;
};

// One row of the table below; `name` labels a failure through SCOPED_TRACE.
struct TextCase {
    const char* name;
    Ref<LogItem> item;
    const char* text;
};

TEST(ProjectLog, ItemsRenderTheirTexts)
{
    // An end of 0 means the step is still running; otherwise the duration is end minus start, as
    // in 2500 - 1000 = 1500. A column of -1 is left out of the text, while column 0 is printed.
    const TextCase cases[] = {
        {"NotStarted", make<TimeLogItem>("step"), "step (Not Started)"},
        {"Running", make<TimeLogItem>("step", 1000, 0), "step (Not finished)"},
        {"Finished", make<TimeLogItem>("step", 1000, 2500), "step (1500 ms)"},
        // The duration is read as a 32-bit signed number.
        {"DurationWraps", make<TimeLogItem>("step", 1, 1 + (std::int64_t{1} << 32) + 7), "step (7 ms)"},
        {"WithColumn", make<FileLocationLogItem>("Foo.java", 12, 5, "missing ;"),
         "Foo.java(12, 5):missing ;"},
        {"WithoutColumn", make<FileLocationLogItem>("Foo.java", 12, -1, "missing ;"),
         "Foo.java(12):missing ;"},
        {"ColumnZero", make<FileLocationLogItem>("Foo.java", 12, 0, "missing ;"),
         "Foo.java(12, 0):missing ;"},
        {"Plain", make<LogItem>("just text"), "just text"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item->toString(), c.text);
    }
}

TEST(ProjectLog, TimedStepMovesThroughItsStates)
{
    auto step = make<TimeLogItem>("parse Foo.java");
    EXPECT_EQ(step->toString(), "parse Foo.java (Not Started)");
    const std::int64_t started = step->start();
    EXPECT_EQ(step->getStart(), started);
    EXPECT_EQ(step->toString(), "parse Foo.java (Not finished)");
    const std::int64_t ended = step->finish();
    // Both times may fall in the same millisecond, so equal values are allowed.
    EXPECT_GE(ended, started);
    // The expected text is built from the returned times, so the test doesn't depend on how fast
    // it runs.
    EXPECT_EQ(step->toString(),
              "parse Foo.java (" + String::valueOf(static_cast<int>(ended - started)) + " ms)");
}

TEST(ProjectLog, AStepLeftByAFailureIsFinishedWhereItStands)
{
    auto log = make<ProjectLog>();
    LogWriter top(log.get());
    const auto runStep = [&](bool fail) {
        auto item = make<TimeLogItem>(fail ? "failing" : "passing");
        item->start();
        top.add(item.get());
        // The guard takes over the local reference, and `item` must not be used after this. If the
        // exception leaves the scope, the guard's destructor ends the step; after release() it
        // leaves the step alone.
        TimeLogItemGuard guard(std::move(item));
        if (fail)
            throw IOException("tool crashed");
        guard.release(); // the normal path: the item stays running until its producer ends it
    };
    EXPECT_THROW(runStep(true), IOException);
    runStep(false);
    const auto items = log->getItems();
    ASSERT_EQ(items.size(), 2u);
    // The cast is sound because runStep adds nothing but TimeLogItem objects. A nonzero end shows
    // that the failing step was finished.
    EXPECT_NE(static_cast<TimeLogItem*>(items[0].get())->getEnd(), 0);
    EXPECT_EQ(items[1]->toString(), "passing (Not finished)");
    EXPECT_EQ(items[0]->getRefCount(), 2); // the log and this snapshot: the guard let it go
}

TEST(ProjectLog, NotificationsFollowTheChanges)
{
    auto log = make<ProjectLog>();
    RecordingListener listener;
    log->addListener(&listener);

    LogWriter top(log.get());
    top.addText("one");
    auto step = make<TimeLogItem>("build");
    LogWriter nested(top, step.get()); // the step goes where the outer writer writes
    nested.addText("first");           // the step's first child: added, then the step changed
    nested.addText("second");
    // The group goes under the step, where `nested` writes. No "changed" line follows for the
    // step, because it already has children.
    LogWriter deeper(nested, make<LogItem>("group").get());
    // This is the group's first child, so the "added" line is followed by "changed group".
    deeper.addText("inner");
    nested.notifyChanged(step.get());

    EXPECT_EQ(listener.lines, (std::vector<std::string>{
                                  "added -/one",
                                  "added -/build (Not Started)",
                                  "added build (Not Started)/first",
                                  "changed build (Not Started)",
                                  "added build (Not Started)/second",
                                  "added build (Not Started)/group",
                                  "added group/inner",
                                  "changed group",
                                  "changed build (Not Started)",
                              }));
    // Only "one" and the step are at the top level; what the nested writers add doesn't count
    // here.
    ASSERT_EQ(log->getItemCount(), 2);
    const auto children = step->getChildren();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[2]->getChildren().at(0)->toString(), "inner");

    // Removing: only top-level items, the last item quietly.
    listener.lines.clear();
    // "first" lies under the step, not at the top level, so the log refuses it with a negative
    // result and sends no notification.
    EXPECT_LT(log->removeItem(children[0].get()), 0);
    EXPECT_EQ(log->removeItem(log->getItems()[0].get()), 0);
    // Takes "group" off the step, leaving two of its three children.
    nested.removeLast();
    EXPECT_EQ(step->getChildCount(), 2);
    // With "one" already gone, the step is the last top-level item, so the log is now empty.
    // Neither removeLast reaches the listener.
    top.removeLast();
    EXPECT_EQ(log->getItemCount(), 0);
    EXPECT_EQ(listener.lines, std::vector<std::string>{"removed one"});

    // A writer on a log and an item puts the item at the top level first.
    LogWriter onItem(log.get(), make<LogItem>("run").get());
    onItem.addText("out");
    EXPECT_EQ(listener.lines.back(), "changed run");
    EXPECT_EQ(log->getItems().at(0)->getChildren().at(0)->toString(), "out");

    // Once the listener is removed, "unheard" still goes into the log but adds no line, so the
    // last line stays the same.
    log->removeListener(&listener);
    top.addText("unheard");
    EXPECT_EQ(listener.lines.back(), "changed run");

    // A writer made without a log is null, and writing to it throws rather than losing the text
    // silently.
    LogWriter none;
    EXPECT_TRUE(none.isNull());
    EXPECT_THROW(none.addText("nowhere"), IllegalStateException);
}

TEST(ProjectLog, WriterKeepsItsItemWhenTheLogDropsIt)
{
    auto log = make<ProjectLog>();
    LogWriter top(log.get());
    auto step = make<TimeLogItem>("step");
    // Doesn't count as an owner, so it shows whether anyone else still holds the step.
    const Weak<TimeLogItem> watch(step);
    LogWriter nested(top, step.get());
    step = nullptr;
    // The local reference is already cleared, and the snapshot from getItems ends with this
    // statement. After the removal, `nested` is the owner that remains.
    ASSERT_EQ(log->removeItem(log->getItems()[0].get()), 0);
    ASSERT_TRUE(watch); // the writer still writes under it
    nested.addText("late line");
    EXPECT_EQ(watch->getChildCount(), 1);
}

TEST(ProjectLog, ItemsReadBackFromAFile)
{
    // Both registrations must come before loading, because the objects are recreated by class
    // name.
    registerRuntimeClasses();
    registerLogClasses();
    auto root = make<LogItem>("root");
    auto log = make<ProjectLog>();
    LogWriter top(log.get(), root.get());
    top.add(make<TimeLogItem>("step", 100, 350).get());
    top.add(make<FileLocationLogItem>("src/A.java", 7, -1, "cannot find symbol").get());
    top.add(make<FileLocationLogItem>("src/B.java", 9, 3, "warning").get());

    olv::testing::TempDir dir;
    root->saveObject(dir.path("log.obj"));
    const Ref<DataObject> loaded = DataObject::loadObject(dir.path("log.obj"), "LogItem");
    auto* back = dynamic_cast<LogItem*>(loaded.get());
    ASSERT_TRUE(back);
    std::vector<std::string> texts;
    // Putting the class name in front shows that the children come back as their own types, not as
    // plain LogItem objects. The times survive as well (350 - 100 = 250), and so does the missing
    // column of A.java.
    for (const Ref<LogItem>& child : back->getChildren())
        texts.push_back(child->getClass()->getClassName().str() + " " + child->toString().str());
    EXPECT_EQ(back->toString(), "root");
    EXPECT_EQ(texts, (std::vector<std::string>{"TimeLogItem step (250 ms)",
                                               "FileLocationLogItem src/A.java(7):cannot find symbol",
                                               "FileLocationLogItem src/B.java(9, 3):warning"}));
}

// Counts what it is told; it runs under the log's lock, so plain fields do.
class SequenceListener : public Extends<SequenceListener, CodeObject, LogListener> {
public:
    static constexpr const char* s_className = "SequenceListener";
    void itemChanged(LogItem*) override { ++changes; }
    void itemAdded(LogItem* parent, LogItem* item) override
    {
        // Skips the lines under the steps, so that `texts` can be compared one to one with the
        // log's top-level items.
        if (parent)
            return;
        // Uses getText, not toString: a step's toString changes when it finishes, and would no
        // longer match when compared after the threads end.
        texts.push_back(item->getText().str());
    }
    void itemRemoved(LogItem*) override {}
    std::vector<std::string> texts;
    int changes = 0;
};

// Eight writers at once, each with a timed step that gets lines under it: nothing lost, each
// writer's lines in its order, and the notifications in the order of the log.
TEST(ProjectLog, ManyWritersAtOnce)
{
    // Each thread adds its step and 2000 lines at the top level, so the log ends with 8 * 2001 =
    // 16008 items.
    constexpr int kThreads = 8, kLines = 2000;
    auto log = make<ProjectLog>();
    SequenceListener listener;
    log->addListener(&listener);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is copied because the loop goes on changing it. The other captures are references
        // and stay valid, since the threads are joined before the test ends.
        threads.emplace_back([&, t] {
            LogWriter top(log.get());
            auto step = make<TimeLogItem>("step " + String::valueOf(t));
            step->start();
            LogWriter nested(top, step.get());
            for (int i = 0; i < kLines; ++i) {
                top.addText(String::valueOf(t) + ":" + String::valueOf(i));
                nested.addText("under");
            }
            step->finish();
            nested.notifyChanged(step.get());
        });
    }
    // The listener's plain fields may be read only after all writers have been joined.
    for (std::thread& th : threads)
        th.join();

    EXPECT_EQ(log->getItemCount(), kThreads * (kLines + 1));
    // Each step reports two changes, one for its first child and one from notifyChanged, which
    // gives 16. Lines at the top level report none.
    EXPECT_EQ(listener.changes, 2 * kThreads);
    const auto items = log->getItems();
    ASSERT_EQ(listener.texts.size(), items.size());
    // Holds the line number expected next from each thread. Threads may interleave freely, but
    // "3:0" has to come before "3:1".
    std::vector<int> next(kThreads, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        ASSERT_EQ(listener.texts[i], items[i]->getText().str()) << i;
        const std::string text = listener.texts[i];
        if (text.rfind("step", 0) == 0) {
            EXPECT_EQ(items[i]->getChildCount(), kLines);
            continue;
        }
        const int t = std::stoi(text.substr(0, text.find(':')));
        EXPECT_EQ(std::stoi(text.substr(text.find(':') + 1)), next[t]++) << text;
    }
}

} // namespace
} // namespace olv::app
