// The action registry: routing a name to the action that claims the file, timed log items and
// failure lines, the folder walk over a real folder tree, the result cache, the file-action
// base, and many threads at once.
#include "app/actions/ActionCache.h"
#include "app/actions/tests/ActionTestSupport.h"

#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/tests/TestTree.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace olv::app {
namespace {

using testing::logLines;
using testing::TestAction;
using workspace::DataFile;
using workspace::FileSet;

// Drives one ActionRegistryImpl through registration, lookup and performAction, and reads the
// outcome from the returned object, the context's handled flag, the actions' call counters and the
// project log. Each test gets a fresh fixture, with the registry's cache folder inside the
// fixture's temporary directory. Some tests build further registries on the same cache folder when
// they need an empty action list or an empty log. A context without a writer sends its lines to
// the registry's own log; one that points at `writer` sends them to `log`.
class ActionRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test, so both registrations are repeated many times in one
        // process and have to tolerate that.
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
    }

    // A disk tree with a blank and non-ASCII letters in its names.
    Ref<workspace::RootFileSet> diskTree()
    {
        // The files are written out of order on purpose: "b c.txt" comes before "a.txt", so the
        // sorted order that the walk tests expect cannot come from the order of creation. The
        // escapes are UTF-8 bytes, as the file names carry them.
        dir.write("tree/b c.txt", "2");
        dir.write("tree/a.txt", "1");
        dir.write("tree/\xc3\xbc.txt", "3");
        dir.write("tree/sub dir/d.txt", "4");
        dir.write("tree/sub dir/deeper/e.txt", "5");
        dir.write("tree/\xc3\xa9t\xc3\xa9/f.txt", "6");
        return make<workspace::RootFileSet>(dir.path("tree"), make<workspace::DirFileSetType>());
    }

    // Registers the action and hands it back, so that a test can read its `calls` later. Without a
    // claim the action answers 1 to canHandle for whatever it is asked about.
    Ref<TestAction> add(const String& name, TestAction::Body body, bool cacheable = false,
                        TestAction::Claim claim = {})
    {
        auto action = make<TestAction>(name, std::move(body), cacheable, std::move(claim));
        registry->registerAction(action.get());
        return action;
    }

    ::olv::testing::TempDir dir;
    // Members are built in the order they are declared: `dir` has to stand before this line, which
    // asks it for a path, and `log` before the writer that points at it.
    Ref<ActionRegistryImpl> registry = make<ActionRegistryImpl>(dir.path("cache"));
    Ref<ProjectLog> log = make<ProjectLog>();
    LogWriter writer{log.get()};
};

Ref<Object> text(const char* value)
{
    return make<ObjectString>(value);
}

// Three actions share the name "parse", and the order of registration is the order of trial. The
// first claims the file but returns null, the second refuses it with a claim of 0, and the third
// returns "tree".
TEST_F(ActionRegistry, AFileGoesToTheFirstActionThatGivesAResult)
{
    auto root = make<workspace::testing::TestRoot>("ws");
    Ref<DataFile> file = root->getOrCreateDataFile("A.java");
    auto empty = add("parse", [](ActionContext&) { return nullptr; });
    auto other = add(
        "parse", [](ActionContext&) { return text("never"); }, false, [](ActionContext&) { return 0; });
    auto parser = add("parse", [](ActionContext&) { return text("tree"); });

    ActionContext context(file.get(), nullptr);
    // Asked before the writer is set, so the two log lines checked below can only come from
    // performAction.
    EXPECT_EQ(registry->canPerform("parse", context), 1);
    context.logWriter = &writer;
    Ref<Object> result = registry->performAction("parse", context);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->toString(), "tree");
    // None of the three bodies calls setHandled, so the flag must have been set by the registry
    // when it got a result.
    EXPECT_TRUE(context.isHandled());
    EXPECT_EQ(other->calls, 0);
    // One line stands for each body that ran: the first action, which gave null, and the third,
    // which gave the tree. The refusing action leaves no line.
    EXPECT_EQ(logLines(*log), (std::vector<std::string>{"parse A.java (ms)", "parse A.java (ms)"}));
}

TEST_F(ActionRegistry, NamesNobodyHasAnswerNothing)
{
    auto root = make<workspace::testing::TestRoot>("ws");
    Ref<DataFile> file = root->getOrCreateDataFile("A.java");
    ActionContext context(file.get(), nullptr);
    EXPECT_EQ(registry->canPerform("nothing", context), 0);
    EXPECT_FALSE(registry->performAction("nothing", context));
    EXPECT_FALSE(registry->findAction("nothing", context));
    EXPECT_FALSE(registry->getCachedResult("nothing", context));
    // None of these contexts has a writer, so a line about the failed lookups would have landed in
    // the registry's own log.
    EXPECT_EQ(registry->getLog()->getItemCount(), 0);
    auto number = make<Integer>(3);
    ActionContext other(number.get(), nullptr);
    // This action claims whatever it is offered, so the 0 below has to come from the registry
    // looking at the kind of object, before a claim could count.
    add("parse", [](ActionContext&) { return text("x"); });
    EXPECT_EQ(registry->canPerform("parse", other), 0) << "neither a file nor a folder";
}

// Each case throws from inside the action and then checks four things: the null result, the
// handled flag, the writer in the context, and the exact log lines.
TEST_F(ActionRegistry, FailuresBecomeLinesUnderTheTimedItem)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        bool withWriter;
        std::vector<std::string> lines;
    };
    // The line names the file by its full path; a Throwable's own text follows it.
    auto root = make<workspace::testing::TestRoot>("ws");
    Ref<DataFile> file = root->getOrCreateDataFile("A.java");
    // The two leading blanks are the indent that logLines gives a child item, so this text also
    // proves that the failure hangs under the timed item. The timed item shows the short name,
    // A.java, while the failure line shows the path.
    const std::string failed = "  Error : Action [parse] on file [" + file->getPath().str() + "] failed";
    // Only the Throwable case expects the exception's own text at the end. For a
    // std::runtime_error the word "boom" does not appear in the expected line.
    const Case cases[] = {
        {"Throwable",
         [] { throw IOException("disk gone"); },
         true,
         {"parse A.java (ms)", failed + ": IOException: disk gone"}},
        {"OtherException", [] { throw std::runtime_error("boom"); }, true, {"parse A.java (ms)", failed}},
        {"NoWriterUsesTheRegistryLog",
         [] { throw std::runtime_error("boom"); },
         false,
         {"parse A.java (ms)", failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new registry for each case keeps its log down to that case's lines, which the
        // comparison of whole logs below depends on.
        auto own = make<ActionRegistryImpl>(dir.path("cache"));
        // The body marks the context as handled before it throws. The check for a cleared flag
        // would prove nothing if the flag had never been set.
        auto failing = make<TestAction>("parse", [&](ActionContext& context) -> Ref<Object> {
            context.setHandled();
            c.fail();
            return nullptr;
        });
        own->registerAction(failing.get());
        auto target = make<ProjectLog>();
        LogWriter targetWriter(target.get());
        ActionContext context(file.get(), nullptr);
        context.logWriter = c.withWriter ? &targetWriter : nullptr;
        EXPECT_FALSE(own->performAction("parse", context));
        EXPECT_FALSE(context.isHandled());
        // In the case without a writer the registry logs to its own log, yet the context must come
        // back with a null writer, not with one the registry put there for the run.
        EXPECT_EQ(context.logWriter, c.withWriter ? &targetWriter : nullptr) << "the writer is put back";
        EXPECT_EQ(logLines(c.withWriter ? *target : *own->getLog()), c.lines);
    }
}

struct SkipBlank : Extends<SkipBlank, CodeObject, IObjectFilter> {
    static constexpr const char* s_className = "SkipBlank";
    // indexOf gives a negative number when there is no blank, so "a.txt" passes and "b c.txt" is
    // refused.
    bool accept(Object* element) override { return element->toString().indexOf(' ') < 0; }
};

// A folder action that fails on each call. The folder is noted before the throw, so `folders`
// counts the attempts, and `throwable` picks which kind of exception leaves the method.
struct FolderAction : Extends<FolderAction, CodeObject, IFileSetAction> {
    static constexpr const char* s_className = "FolderAction";
    String getName() override { return "build"; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    int canPerform(ActionContext&) override { return 1; }
    int perform(ActionContext& context) override
    {
        folders.push_back(context.object->toString().str());
        if (throwable)
            throw IOException("no compiler");
        throw std::runtime_error("crash");
    }
    bool throwable = true;
    std::vector<std::string> folders;
};

// The same recording action runs over the tree three times, and `visited` gives the exact order in
// which files were reached.
TEST_F(ActionRegistry, FolderWalksTakeTheFolderFilesAndRecurseOnRequest)
{
    Ref<workspace::RootFileSet> root = diskTree();
    std::vector<std::string> visited;
    add("count", [&](ActionContext& context) {
        visited.push_back(context.object->toString().str());
        return text("ok");
    });
    struct Case {
        const char* name;
        std::uint8_t recurse;
        bool filtered;
        std::vector<std::string> files;
    };
    // A folder's own files come first, in order of name, and its subfolders after them, depth
    // first: d.txt from "sub dir", then e.txt from "deeper" below it, then f.txt. The filtered
    // case drops "b c.txt" but still reaches d.txt, although "sub dir" has a blank too: the filter
    // judges files, not the folders on the way.
    const Case cases[] = {
        {"Flat", 0, false, {"a.txt", "b c.txt", "\xc3\xbc.txt"}},
        {"Recursive", 1, false, {"a.txt", "b c.txt", "\xc3\xbc.txt", "d.txt", "e.txt", "f.txt"}},
        {"Filtered", 1, true, {"a.txt", "\xc3\xbc.txt", "d.txt", "e.txt", "f.txt"}},
    };
    auto filter = make<SkipBlank>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The action's lambda holds `visited` by reference, so the list must be emptied or the
        // next case would start with the files of the last one.
        visited.clear();
        ActionContext context(root.get(), nullptr);
        context.recurse = c.recurse;
        context.filter = c.filtered ? filter.get() : nullptr;
        Ref<Object> outcome = registry->performAction("count", context);
        ASSERT_TRUE(outcome);
        // A walk that ran to its end answers "0". The answer "1" belongs to a walk that was broken
        // off, as the test of failing folder actions shows.
        EXPECT_EQ(outcome->toString(), "0");
        EXPECT_EQ(visited, c.files);
    }
    // Without a writer of its own the walk logs into the registry's log, folder by folder.
    const std::vector<std::string> last = logLines(*registry->getLog());
    // Nesting in the log follows nesting on disk: e.txt lies in "deeper", which lies in "sub dir",
    // so its line is indented three levels, or six blanks.
    const std::vector<std::string> expected{"count Folder " + root->toString().str() + " (ms)",
                                            "  count a.txt (ms)",
                                            "  count \xc3\xbc.txt (ms)",
                                            "  count Folder sub dir (ms)",
                                            "    count d.txt (ms)",
                                            "    count Folder deeper (ms)",
                                            "      count e.txt (ms)",
                                            "  count Folder \xc3\xa9t\xc3\xa9 (ms)",
                                            "    count f.txt (ms)"};
    // Without this guard a log that is too short would make the iterator arithmetic below step
    // back past the start of the vector.
    ASSERT_GE(last.size(), expected.size());
    // The registry's log has gathered lines from all three cases, so only its tail is compared:
    // the last nine lines, which belong to the filtered run.
    EXPECT_EQ(std::vector<std::string>(last.end() - static_cast<long>(expected.size()), last.end()),
              expected);
}

TEST_F(ActionRegistry, AFolderWalkHandsAnUnhandledFileToTheNextAction)
{
    // Two readers claim every file; the first leaves a.txt unread, as the object-file reader
    // leaves a file that is not one of its archives.
    Ref<workspace::RootFileSet> root = diskTree();
    std::vector<std::string> second;
    // The return type is spelled out because the two branches give a null pointer and a Ref. Null
    // here means "not handled", which is what sends a.txt on to the second reader.
    add("parse", [](ActionContext& context) -> Ref<Object> {
        return context.object->toString() == "a.txt" ? nullptr : text("first");
    });
    add("parse", [&](ActionContext& context) {
        second.push_back(context.object->toString().str());
        return text("second");
    });
    ActionContext context(root.get(), nullptr);
    // No folder action: the walk over the files is what a folder's "parse" runs.
    EXPECT_EQ(registry->canPerform("parse", context), 1);
    EXPECT_EQ(registry->canPerform("nothing", context), 0);
    context.logWriter = &writer;
    ASSERT_TRUE(registry->performAction("parse", context));
    // The first reader answered for the other two files, so the second one never saw them.
    EXPECT_EQ(second, std::vector<std::string>{"a.txt"});
    // a.txt has two lines because two actions ran on it. The files of the subfolders are missing
    // because `recurse` was left at its default.
    EXPECT_EQ(logLines(*log),
              (std::vector<std::string>{"parse Folder " + root->toString().str() + " (ms)",
                                        "  parse a.txt (ms)", "  parse a.txt (ms)", "  parse b c.txt (ms)",
                                        "  parse \xc3\xbc.txt (ms)"}));
}

// The kind of exception decides. After a Throwable the walk continues and answers "0"; after
// another exception it stops at that folder and answers "1".
TEST_F(ActionRegistry, FolderActionFailuresDecideWhetherTheWalkGoesOn)
{
    Ref<workspace::RootFileSet> root = diskTree();
    const String rootText = root->toString();
    for (bool throwable : {true, false}) {
        SCOPED_TRACE(throwable ? "Throwable" : "OtherException");
        // The first folder action keeps its name in a registry, so each round needs a registry of
        // its own for its new action to be used.
        auto own = make<ActionRegistryImpl>(dir.path("cache"));
        auto action = make<FolderAction>();
        action->throwable = throwable;
        own->registerFileSetAction(action.get());
        ActionContext context(root.get(), nullptr);
        // Recursion gives the walk subfolders to go on to. Without it both kinds of failure would
        // end after the root and look alike.
        context.recurse = 1;
        EXPECT_EQ(own->canPerform("build", context), 1);
        EXPECT_EQ(own->performAction("build", context)->toString(), throwable ? "0" : "1");
        if (throwable) {
            // The four folders are the root, "sub dir", "deeper" and the one that holds f.txt.
            EXPECT_EQ(action->folders.size(), 4u) << "every folder, failures or not";
        } else {
            EXPECT_EQ(action->folders, std::vector<std::string>{rootText.str()});
            EXPECT_EQ(logLines(*own->getLog()),
                      (std::vector<std::string>{"build Folder " + rootText.str() + " (ms)",
                                                "  Error : Action [build] on folder [" + rootText.str() +
                                                    "] failed"}));
        }
    }
}

// These walks do not recurse, so each performAction adds one entry to `folders`, and its size
// counts the calls. The action throws an IOException each time, which the registry catches, so the
// test carries on.
TEST_F(ActionRegistry, TheFirstFolderActionKeepsItsName)
{
    Ref<workspace::RootFileSet> root = diskTree();
    auto own = make<ActionRegistryImpl>(dir.path("cache"));
    auto first = make<FolderAction>();
    auto later = make<FolderAction>();
    own->registerFileSetAction(first.get());
    own->registerFileSetAction(later.get());
    ActionContext context(root.get(), nullptr);
    own->performAction("build", context);
    EXPECT_EQ(first->folders.size(), 1u);
    // The second registration under "build" did not replace the first and did not queue behind it.
    EXPECT_TRUE(later->folders.empty());
    // Unregistering another action leaves the name alone; unregistering the first frees it.
    own->unregisterFileSetAction(later.get());
    own->performAction("build", context);
    EXPECT_EQ(first->folders.size(), 2u);
    own->unregisterFileSetAction(first.get());
    // The later action has to be registered again, since its earlier registration never took the
    // name.
    own->registerFileSetAction(later.get());
    own->performAction("build", context);
    EXPECT_EQ(later->folders.size(), 1u);
}

TEST_F(ActionRegistry, CachedResultsServeAnUnchangedFile)
{
    auto root = make<workspace::testing::TestRoot>("ws");
    // The test root reports this as the time of modification, so the test can age the file without
    // touching a disk or waiting.
    root->actions().modified = 1000;
    Ref<DataFile> file = root->getOrCreateDataFile("A.java");
    auto parser = add(
        "parse", [](ActionContext&) { return text("tree"); }, true);
    ActionContext context(file.get(), nullptr);
    context.logWriter = &writer;
    Ref<Object> first = registry->performAction("parse", context);
    ActionContext again(file.get(), nullptr);
    again.logWriter = &writer;
    // Both objects would read "tree", so the text could not tell them apart. The comparison is by
    // identity: the very object of the first run must come back.
    EXPECT_EQ(registry->performAction("parse", again), first);
    // A hit in the cache sets the handled flag as a real run does, so callers need not know where
    // the result came from.
    EXPECT_TRUE(again.isHandled());
    EXPECT_EQ(parser->calls, 1);
    EXPECT_EQ(log->getItemCount(), 1) << "a cached answer is not logged";

    // A changed time of modification makes the stored result stale. The lookup alone gives
    // nothing, and the next performAction runs the parser again, which makes two calls.
    root->actions().modified = 2000;
    EXPECT_FALSE(registry->getCachedResult("parse", again));
    Ref<Object> second = registry->performAction("parse", again);
    EXPECT_NE(second, first);
    EXPECT_EQ(parser->calls, 2);
    // After the removal, asking with false must give nothing back.
    registry->removeCacheObject(file.get());
    EXPECT_FALSE(registry->getCacheObject(file.get(), false));
}

// The list goes first, second, first. One unregister call takes out one entry, the earliest, which
// leaves second, first; then first; then nothing.
TEST_F(ActionRegistry, RegistrationsKeepTheirOrderAndCanBeUndone)
{
    auto root = make<workspace::testing::TestRoot>("ws");
    Ref<DataFile> file = root->getOrCreateDataFile("A.java");
    ActionContext context(file.get(), nullptr);
    auto first = make<TestAction>("view", [](ActionContext&) { return text("1"); });
    auto second = make<TestAction>("view", [](ActionContext&) { return text("2"); });
    registry->registerAction(first.get());
    registry->registerAction(second.get());
    registry->registerAction(first.get());
    EXPECT_EQ(registry->findAction("view", context).get(), first.get());
    registry->unregisterAction(first.get());
    EXPECT_EQ(registry->findAction("view", context).get(), second.get());
    registry->unregisterAction(second.get());
    EXPECT_EQ(registry->findAction("view", context).get(), first.get()) << "registered twice, stands twice";
    registry->unregisterAction(first.get());
    // One call more than there are entries left: unregistering an action that is no longer there
    // must do no harm.
    registry->unregisterAction(first.get());
    EXPECT_FALSE(registry->findAction("view", context));
    // The registry brings two actions of its own, and removing the test's actions must leave them
    // standing. Each comparison adds 0 or 1 to the count.
    int builtIns = 0;
    for (const Ref<IObjectAction>& action : registry->getAllActions())
        builtIns += action->getName() == "clean" || action->getName() == "writeCacheObject";
    EXPECT_EQ(builtIns, 2);
}

// A worker class for the kind table, and the file action that uses it.
class KindAction : public Extends<KindAction, FileActionImpl> {
public:
    static constexpr const char* s_className = "KindAction";
    explicit KindAction(IActionRegistry* registry) : Extends(registry, "kinds")
    {
        using K = workspace::FileKind;
        // Each row names a worker class and the file kinds it serves. The middle row names a class
        // that the runtime cannot create, so text files end up without a worker.
        addTypes({{"ObjectString", {K::Java}}, {"NoSuchWorkerClass", {K::Text}}, {"Integer", {K::Rtf}}});
    }
    // This and `bytes` pass straight on to the base class, so that a test can call each step by
    // itself.
    Ref<Object> workerFor(workspace::FileKind kind) const { return createForKind(kind); }
    Ref<Object> bytes(ActionContext& context) { return performBinary(context); }
    Ref<Object> performOnBytes(ActionContext&, IByteArray* bytes) override
    {
        // The size stands in for the content: the test then knows that the whole file arrived.
        return make<Integer>(bytes->getSize());
    }
};

TEST_F(ActionRegistry, FileActionsPickTheirWorkerByKind)
{
    auto action = make<KindAction>(registry.get());
    dir.write("ws/A.java", "class A {}");
    auto root = make<workspace::testing::TestRoot>(dir.path("ws"));
    struct Case {
        const char* file;
        int handled;
        const char* worker;
    };
    // notes.txt has a row in the table, but its worker class is unknown, so canHandle gives 0 just
    // as if there were no row. Only A.java was written to disk, so the kind of doc.rtf is settled
    // without opening the file.
    const Case cases[] = {
        {"A.java", 1, "ObjectString"}, {"notes.txt", 0, nullptr}, {"doc.rtf", 1, "Integer"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Ref<DataFile> file = root->getOrCreateDataFile(c.file);
        ActionContext context(file.get(), nullptr);
        EXPECT_EQ(action->canHandle(context), c.handled);
        Ref<Object> worker = action->workerFor(file->getTypeCode());
        EXPECT_EQ(worker ? worker->getClass()->getClassName() : String(), String(c.worker ? c.worker : ""));
    }
    // The test tree opens nothing; the byte path falls back to the file's full path.
    ActionContext context(root->findDataFile("A.java"), nullptr);
    Ref<Object> size = action->bytes(context);
    ASSERT_TRUE(size);
    // "class A {}" is ten bytes long, and performOnBytes answers with the size it was given.
    EXPECT_EQ(size->toString(), "10");
    // notes.txt is known to the tree but was never written, so neither a stream nor the fallback
    // path can supply bytes.
    ActionContext missing(root->getOrCreateDataFile("notes.txt").get(), nullptr);
    EXPECT_FALSE(action->bytes(missing));
    EXPECT_FALSE(action->perform(missing)) << "no stream: the base gives none";
}

// A row naming a class the runtime does not know leaves its kinds without a worker; the action
// keeps the name, and the registry's file actions answer every such name, so that the
// program's start can stop on a misspelled worker.
TEST_F(ActionRegistry, UnknownWorkerClassesAreNamed)
{
    auto action = make<KindAction>(registry.get());
    // The table is filled in the constructor, so the unknown name is known as soon as the action
    // exists, before a file is handled.
    EXPECT_EQ(action->getUnknownWorkers(), std::vector<String>{"NoSuchWorkerClass"});
    EXPECT_TRUE(findUnknownWorkers(*registry).empty()) << "the action is not registered yet";
    registry->registerAction(action.get());
    // The registry puts the action's name in front, so the message shows which table holds the bad
    // row.
    EXPECT_EQ(findUnknownWorkers(*registry), std::vector<String>{"kinds: NoSuchWorkerClass"});
}

// Eight threads run 50 rounds over 16 files, 6400 calls in all, while the list of actions and the
// cache change under them.
TEST_F(ActionRegistry, ThreadsShareTheRegistryAndItsCache)
{
    auto root = make<workspace::testing::TestRoot>("ws");
    // The time stays fixed for the whole test, so results leave the cache through the removals
    // below and not by growing stale.
    root->actions().modified = 1000;
    std::vector<Ref<DataFile>> files;
    for (int i = 0; i < 16; ++i)
        files.push_back(root->getOrCreateDataFile("F" + String::valueOf(i) + ".java"));
    // The result is the file's own name, so an answer that belongs to another file shows up as a
    // wrong one.
    auto parser = add(
        "parse", [](ActionContext& context) { return make<ObjectString>(context.object->toString()); }, true);
    // One log takes the lines of all eight threads, so adding items to it is under test as well.
    // Each thread has its own LogWriter on it.
    auto logPerThread = make<ProjectLog>();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            LogWriter own(logPerThread.get());
            // Nobody performs this action. It is registered and unregistered so that the list
            // changes while other threads search it for "parse".
            auto extra =
                make<TestAction>("extra" + String::valueOf(t), [](ActionContext&) { return nullptr; });
            for (int round = 0; round < 50; ++round) {
                registry->registerAction(extra.get());
                for (const Ref<DataFile>& file : files) {
                    ActionContext context(file.get(), nullptr);
                    context.logWriter = &own;
                    Ref<Object> result = registry->performAction("parse", context);
                    if (!result || result->toString() != file->toString())
                        ++wrong;
                    // Rounds 0, 10, 20, 30 and 40 drop each file's entry, so other threads may
                    // lose a cached result while they are using it.
                    if (round % 10 == 0)
                        registry->removeCacheObject(file.get());
                }
                registry->unregisterAction(extra.get());
                registry->getAllActions();
            }
        });
    // The threads hold the locals above by reference, so all of them must end before the counters
    // are read and the locals go away.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    // Each of the 16 files must be parsed at least once. How many more calls follow depends on how
    // the removals fall between the threads, so there is no upper bound to check.
    EXPECT_GE(parser->calls, 16);
}

} // namespace
} // namespace olv::app
