// Find in files as the user runs it, on the offscreen platform: the find dialog (answered by
// a test hook), the threaded run over a folder on disk, the log it writes, one run at a time,
// stop on a big tree, and runs in a row while a log viewer shows the log.
#include "app/actions/FileActions.h"
#include "app/actions/FindInFiles.h"
#include "app/actions/ProjectLog.h"
#include "app/actions/tests/ActionTestSupport.h"
#include "app/actions/ui/ActionThread.h"
#include "app/actions/ui/FindAction.h"
#include "app/actions/ui/LogViewer.h"
#include "app/actions/ui/ObjectActions.h"

#include "parsing/ParsingClasses.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/CodeObject.h"
#include "platform/ui/DlgFind.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPainter>

#include <QDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace olv::app::findtest {
namespace {

using olv::testing::TempDir;
using testing::logLines;

// What the dialog hook enters for the user. The field order matters, since the tests fill it by
// position: {"n", true, true, false} matches case and whole words and stays out of subfolders, and
// leaving out the last value searches them too.
struct Answer {
    const char* text;
    bool matchCase;
    bool wholeWord;
    bool recursive = true;
};

// Fixture that stands in for the user: a test sets answer, and the dialog hook types it in when
// the action opens its dialog. The run writes through writer into log, which the tests read back
// as text lines. Helpers return only once the run has ended, so a test can read log and hitCount
// without racing the run's thread.
class FindInFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ui::testing::app();
        workspace::registerWorkspaceClasses();
        parsing::registerParsingClasses();
        registerObjectTreeViewer(nullptr);
        // The tokenizers by file kind, as the program registers them.
        static const Ref<TokenizeAction> tokenize = [] {
            // A static local is initialised once however often this function runs, so the global
            // registry gets the tokenizer action a single time.
            auto action = make<TokenizeAction>(globalActionRegistry());
            globalActionRegistry()->registerAction(action.get());
            return action;
        }();
    }
    void SetUp() override
    {
        actions = make<ObjectActions>();
        registerLogViewer(actions.get());
        // Runs in place of the user each time a dialog opens. The order counts: onDialog sees the
        // dialog before the answer is entered, then the fields are set, then a button is pressed.
        hooks->dialog = [this](ui::DialogLayout& dialog) {
            ++dialogs;
            if (onDialog)
                onDialog(dialog);
            // A test that sets no answer gets a cancelled dialog, which is how the cancel case is
            // played.
            if (!answer) {
                dialog.pressButton(ui::DialogLayout::IDCANCEL_ITEM);
                return;
            }
            dialog.setText(ui::DlgFind::ITEM_TEXT, answer->text);
            dialog.setBoolean(ui::DlgFind::ITEM_CASE, answer->matchCase);
            dialog.setBoolean(ui::DlgFind::ITEM_WORD, answer->wholeWord);
            dialog.setBoolean(ui::DlgFind::ITEM_RECURSIVE, answer->recursive);
            dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
        };
        // Records the text and answers OK at once, so a message box cannot hold up the test and
        // its wording can be checked afterwards.
        hooks->messageBox = [this](const String& text, const String&, int) {
            messages.push_back(text.str());
            return ui::IDOK;
        };
    }
    void TearDown() override
    {
        // The listener is static and outlives the test, while the one set by the stop test
        // captures that test's locals by reference. Clearing it here keeps a later run from
        // calling into variables that are gone.
        FindAction::setProgressListener(nullptr);
        // A viewer in an open frame still shows this fixture's log, so frames are closed and
        // pending events handled while the members exist.
        for (const Ref<Object>& open : ui::JAppContext::get().getFrames())
            if (auto* f = dynamic_cast<ui::JFrame*>(open.get()))
                f->close();
        ui::testing::processEvents();
    }

    // Runs the find on the folder (or file) and waits for its end.
    void find(FindAction& action, Object* object)
    {
        // The context is a local that holds a bare pointer to writer. Waiting for the run before
        // returning keeps both valid for as long as the run may use them.
        ActionContext context(object, actions.get());
        context.logWriter = &writer;
        action.perform(context);
        waitForEnd(action);
    }
    static void waitForEnd(FindAction& action)
    {
        // There is no thread to join when the dialog was cancelled and nothing started. The local
        // reference keeps the thread object alive during the join.
        if (const Ref<ActionThread> thread = action.getThread())
            thread->join();
        EXPECT_FALSE(action.isRunning());
    }
    // Runs the find on the folder while the message loop turns, as in the program, to its end.
    void findWithLoop(FindAction& action, const char* name)
    {
        // Held in a local because the context is given only a raw pointer, and the folder has to
        // last until the run is over.
        const Ref<workspace::FileSet> set = folder(name);
        ActionContext context(set.get(), actions.get());
        context.logWriter = &writer;
        action.perform(context);
        // Events are handled on this thread while the run works on its own, so a shown log viewer
        // updates during the run. Joining straight away would block the message loop; the join
        // comes after isRunning turns false.
        while (action.isRunning())
            ui::testing::processEvents();
        waitForEnd(action);
        // Handles what the run queued just before its end, so a viewer is up to date when the
        // caller goes on.
        ui::testing::processEvents();
    }
    // A live view of the log in a frame of its own.
    Ref<LogViewer> showLog(int width, int height)
    {
        auto viewer = ref_cast<LogViewer>(globalRuntime().createObject("LogViewer"));
        viewer->setObjectActions(actions.get());
        viewer->setLog(log.get(), nullptr);
        // Kept in the fixture, not in a local, so the frame outlives this call and the screenshot
        // test can grab its window.
        frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
        frame->setLayout(make<ui::JBorderLayout>().get());
        frame->add(ui::componentOf(viewer.get()).get(), ui::JBorderLayout::CENTER);
        frame->setBounds({100, 50, width, height});
        frame->show();
        return viewer;
    }
    Ref<workspace::FileSet> folder(const char* name)
    {
        return make<workspace::RootFileSet>(dir.path(name), make<workspace::DirFileSetType>());
    }
    std::string at(const char* relative) const { return dir.path(relative).str(); }

    TempDir dir;
    ui::ScopedModalHooks hooks;
    Ref<ObjectActions> actions;
    // Must stay declared before writer: members are initialised in declaration order, and writer
    // is built from this log.
    Ref<ProjectLog> log = make<ProjectLog>();
    LogWriter writer{log.get()};
    Ref<ui::JFrame> frame;
    // Empty means that the dialog is cancelled.
    std::optional<Answer> answer;
    std::function<void(ui::DialogLayout&)> onDialog;
    // Counts the dialogs opened, which lets a test prove that a refused find asked nothing.
    int dialogs = 0;
    std::vector<std::string> messages;
};

TEST_F(FindInFiles, TheCasesOfARunLogWhatTheyShould)
{
    dir.write("w/a.c", "int count;\n/* one\n   two\n   count here */\nint n = n + count;\n");
    dir.write("w/B.java", "class B { int Count; }\n");
    // Holds the key twice around a NUL byte, yet no case below lists it: a file with such a byte
    // is left out of the hits.
    dir.writeBytes("w/blob.dat", {'c', 'o', 'u', 'n', 't', 0, 'c', 'o', 'u', 'n', 't'});
    dir.write("w/sub/c.c", "int count;\n");
    struct Case {
        const char* name;
        Answer answer;
        std::vector<std::string> lines;
    };
    const std::string w = at("w"), a = at("w/a.c"), b = at("w/B.java"), c = at("w/sub/c.c");
    // The first case types two words but also finds lines without "here", since the search takes
    // the first token of the text. The second finds "n" twice in one row, at 4 and 8, and not the
    // letter inside "int" or "count", because whole words are asked for.
    const Case cases[] = {
        {"TwoWordsSearchTheFirstWholeWordsCaseCounts",
         {"count here", true, true},
         {"Searching for 'count here' in " + w + "... (ms)", "  " + a + "(1, 4):int count;",
          "  " + a + "(4, 3):   count here */", "  " + a + "(5, 12):int n = n + count;",
          "  " + c + "(1, 4):int count;", "  4 occurrences have been found"}},
        {"TwoInOneRowTwoColumns",
         {"n", true, true, false},
         {"Searching for 'n' in " + w + "... (ms)", "  " + a + "(5, 4):int n = n + count;",
          "  " + a + "(5, 8):int n = n + count;", "  2 occurrences have been found"}},
        {"EveryPlaceAndTheThirdLineOfAComment",
         {"count", true, false, false},
         {"Searching for 'count' in " + w + "... (ms)", "  " + a + "(1, 4):int count;",
          "  " + a + "(4, 3):   count here */", "  " + a + "(5, 12):int n = n + count;",
          "  3 occurrences have been found"}},
        {"CaseIgnored",
         {"COUNT", false, true, false},
         {"Searching for 'COUNT' in " + w + "... (ms)", "  " + a + "(1, 4):int count;",
          "  " + a + "(4, 3):   count here */", "  " + a + "(5, 12):int n = n + count;",
          "  " + b + "(1, 14):class B { int Count; }", "  4 occurrences have been found"}},
        {"OneHitIsSingular",
         {"Count", true, true, false},
         {"Searching for 'Count' in " + w + "... (ms)", "  " + b + "(1, 14):class B { int Count; }",
          "  1 occurrence has been found"}},
        {"NoHitIsPlural",
         {"absent", true, false},
         {"Searching for 'absent' in " + w + "... (ms)", "  0 occurrences have been found"}},
    };
    auto action = make<FindAction>();
    EXPECT_EQ(action->flags, 27);
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // The log and the action are shared by the cases, so the last case's lines have to go
        // before the next run.
        log->clear();
        answer = t.answer;
        // The temporary folder object lives until the end of this full expression, and find waits
        // for the run inside it.
        find(*action, folder("w").get());
        EXPECT_EQ(logLines(*log), t.lines);
        // Two lines are not hits, the heading and the count: the first case has 6 lines and so 4
        // hits. It also shows that each run starts its count anew.
        EXPECT_EQ(action->hitCount.load(), static_cast<int>(t.lines.size()) - 2);
    }
}

// A common word lists its first hits, in the walk's order, and counts every one.
TEST_F(FindInFiles, ARunListsItsFirstHitsAndCountsThemAll)
{
    // Gives four hits in all: one in the first line, two in the second, and one in the subfolder's
    // file.
    const String a = dir.write("w/a.c", "int count;\nint n = count + count;\n");
    const String c = dir.write("w/sub/c.c", "int count;\n");
    for (const bool wholeWord : {false, true}) {
        SCOPED_TRACE(wholeWord ? "whole words" : "bytes");
        // Each limit lies below the four hits, so the line about the limit is due in each pass,
        // even when nothing is listed.
        for (const int listed : {0, 2, 3}) {
            log->clear();
            answer = Answer{"count", true, wholeWord};
            auto action = make<FindAction>();
            action->setListedHits(listed);
            // With two workers the files may finish in either order, and the listed hits must
            // still come in the walk's order.
            action->setWorkerCount(2);
            find(*action, folder("w").get());
            std::vector<std::string> want{"Searching for 'count' in " + at("w") + "... (ms)",
                                          "  " + a.str() + "(1, 4):int count;",
                                          "  " + a.str() + "(2, 8):int n = count + count;",
                                          "  " + a.str() + "(2, 16):int n = count + count;"};
            // Cuts the list to the heading plus the listed hits: with a limit of 2, three of the
            // four entries stay. The limit line and the full count are then added behind them.
            want.resize(1 + static_cast<std::size_t>(listed));
            want.push_back("  Only the first " + std::to_string(listed) + " occurrences are listed.");
            want.push_back("  4 occurrences have been found");
            EXPECT_EQ(logLines(*log), want);
            EXPECT_EQ(action->hitCount.load(), 4);
        }
        // A limit the run does not reach lists everything and says nothing of it.
        log->clear();
        auto action = make<FindAction>();
        // Exactly as many as there are hits, the edge where nothing is held back. The log then has
        // six lines: heading, four hits, count; index 4 is the last hit, from the subfolder.
        action->setListedHits(4);
        find(*action, folder("w").get());
        EXPECT_EQ(logLines(*log).back(), "  4 occurrences have been found");
        EXPECT_EQ(logLines(*log).size(), 6u);
        EXPECT_EQ(logLines(*log)[4], "  " + c.str() + "(1, 4):int count;");
    }
}

TEST_F(FindInFiles, ASingleFileIsSearchedToo)
{
    // The heading names a single file by its short name, while the hit line carries the full path.
    const String path = dir.write("w/a.c", "int count;\n");
    auto root = folder("w");
    answer = Answer{"count", true, true};
    auto action = make<FindAction>();
    find(*action, root->findDataFileByFullPath(path, true));
    EXPECT_EQ(logLines(*log), (std::vector<std::string>{"Searching for 'count' in a.c... (ms)",
                                                        "  " + path.str() + "(1, 4):int count;",
                                                        "  1 occurrence has been found"}));
}

TEST_F(FindInFiles, CancelOrAnEmptyTextLogsNothing)
{
    dir.write("w/a.c", "int count;\n");
    auto action = make<FindAction>();
    action->searchText = "count";
    // A leftover count, as if from an earlier run. It differs from the 1 that a search of this
    // file would give, so a run started by mistake would show.
    action->hitCount = 4;
    find(*action, folder("w").get());
    EXPECT_TRUE(log->getItems().empty());
    EXPECT_EQ(action->hitCount.load(), 4) << "only a confirmed dialog starts a new count";

    // OK with no text is refused; the dialog stays, and closing it cancels.
    answer = Answer{"", true, true};
    find(*action, folder("w").get());
    EXPECT_EQ(messages, std::vector<std::string>{"Enter the text to find."});
    EXPECT_TRUE(log->getItems().empty());
    EXPECT_FALSE(action->isRunning());
}

// A tree of 50,000 files, each holding the key.
void writeBigTree(const TempDir& dir)
{
    // Three whole-word hits in each of the 50,000 files make 150,000, the bound the stop test uses
    // to tell that the run did not finish.
    for (int d = 0; d < 50; ++d) {
        const String folder = dir.mkdir("big/d" + String::valueOf(d));
        for (int f = 0; f < 1000; ++f)
            if (FILE* out = std::fopen((folder + "/f" + String::valueOf(f) + ".c").c_str(), "w")) {
                std::fputs("int key;\nint other = key + key;\n", out);
                std::fclose(out);
            }
    }
}

// Holds the run that writes the log at its first listed hit until released: the test then acts
// on a run that cannot end meanwhile.
class HoldAtFirstHit : public Extends<HoldAtFirstHit, CodeObject, LogListener> {
public:
    static constexpr const char* s_className = "HoldAtFirstHit";
    void itemChanged(LogItem*) override {}
    void itemRemoved(LogItem*) override {}
    void itemAdded(LogItem*, LogItem* item) override
    {
        // Items of other kinds, such as the run's heading, pass through; only a hit with a file
        // place can hold the run.
        if (!dynamic_cast<FileLocationLogItem*>(item))
            return;
        std::unique_lock guard(m_lock);
        // Only the first hit holds. After the release, or if the release came before any hit, the
        // run passes without waiting.
        if (m_state != State::Waiting)
            return;
        m_state = State::Held;
        m_changed.notify_all();
        // Blocks the thread that adds the item, and with it the run. The wait gives up m_lock
        // meanwhile, so release can take it, and the condition guards against wakeups without a
        // release.
        m_changed.wait(guard, [this] { return m_state == State::Released; });
    }
    // Whether the run reached its first hit (a minute at most: a run that never does fails).
    bool waitUntilHeld()
    {
        // Has to be called before release: it waits for the Held state, which does not come back
        // once the state is Released.
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::minutes(1), [this] { return m_state == State::Held; });
    }
    void release()
    {
        // Also right when no hit was reached: the state goes straight to Released and a later hit
        // does not block, so joining the run cannot hang on this listener.
        const std::lock_guard guard(m_lock);
        m_state = State::Released;
        m_changed.notify_all();
    }

private:
    // Moves forward only: Waiting to Held at the first hit, then to Released by the test, or
    // directly from Waiting to Released.
    enum class State { Waiting, Held, Released };
    std::mutex m_lock;
    std::condition_variable m_changed;
    State m_state = State::Waiting;
};

TEST_F(FindInFiles, StopEndsARunOnABigTreeAndOneRunsAtATime)
{
    writeBigTree(dir);
    // Guards progress, which the listener may fill from another thread than the test's; the checks
    // at the end take it as well.
    std::mutex lock;
    std::vector<std::string> progress;
    FindAction::setProgressListener([&](const String& text) {
        const std::lock_guard guard(lock);
        progress.push_back(text.str());
    });
    const Ref<HoldAtFirstHit> hold = make<HoldAtFirstHit>();
    // Added before the run starts, so that its first hit cannot slip past, and removed only after
    // the run has ended.
    log->addListener(hold.get());
    auto action = make<FindAction>();
    answer = Answer{"key", true, true};
    const Ref<workspace::FileSet> big = folder("big");
    ActionContext context(big.get(), actions.get());
    context.logWriter = &writer;
    action->perform(context);
    ASSERT_TRUE(action->isRunning());

    // A second find waits: its state is disabled and it asks nothing.
    ActionContext second(big.get(), actions.get());
    EXPECT_EQ(action->canHandle(second), ui::STATE_DISABLED);
    // This context has no log writer and the call is expected to return early; the dialog count
    // stays at the 1 of the first run.
    action->perform(second);
    EXPECT_EQ(dialogs, 1);

    // Kept in a variable and checked with EXPECT, because ASSERT would leave the test here with
    // the run still held and using locals about to go. The ASSERT on it follows the release and
    // the join.
    const bool held = hold->waitUntilHeld();
    EXPECT_TRUE(held) << "the run listed no hit";
    EXPECT_TRUE(action->isRunning());
    // The run stands still at its first hit while its progress delay passes (no race: it cannot
    // move meanwhile); once released, it tells the status it now owes before it sees the stop.
    if (held)
        std::this_thread::sleep_for(std::chrono::milliseconds(FindAction::kProgressDelayMs + 10));
    const auto asked = std::chrono::steady_clock::now();
    // Asked while the run is still held, so the stop is already pending when release lets it move
    // again.
    action->requestStop();
    hold->release();
    waitForEnd(*action);
    log->removeListener(hold.get());
    ASSERT_TRUE(held);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    RecordProperty("stopMilliseconds", static_cast<int>(took.count()));
    std::printf("stopped %lld ms after the request\n", static_cast<long long>(took.count()));

    const std::vector<std::string> lines = logLines(*log);
    // The shortest log possible here: the heading, the count and the closing "Stopped." line. The
    // checks below index from the end and rely on it.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "Searching for 'key' in " + at("big") + "... (ms)")
        << "the stopped run's item still ends";
    EXPECT_EQ(lines.back(), "  Stopped.");
    EXPECT_EQ(lines[lines.size() - 2], "  " + findCountLine(action->hitCount.load()).str());
    EXPECT_LT(action->hitCount.load(), 150000);
    // Past the listed hits the run only counts, and says so before the count.
    const bool capped = action->hitCount.load() > FindAction::kListedHits;
    if (capped)
        EXPECT_EQ(lines[lines.size() - 3], "  Only the first 10000 occurrences are listed.");
    // Takes off the heading, the count, "Stopped." and, when capped, the limit line. With 12,000
    // hits counted, the log has 10,004 lines, and 10,004 - 3 - 1 gives the 10,000 listed.
    EXPECT_EQ(static_cast<int>(lines.size()) - 3 - (capped ? 1 : 0),
              std::min(action->hitCount.load(), FindAction::kListedHits));
    const std::lock_guard guard(lock);
    // Skips empty texts, since an empty text clears the status rather than reporting anything.
    const auto told =
        std::find_if(progress.begin(), progress.end(), [](const std::string& t) { return !t.empty(); });
    ASSERT_NE(told, progress.end()) << "no status while the run lasted";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(told->rfind("Searching " + at("big") + ": ", 0), 0u) << *told;
    EXPECT_NE(told->find(" of "), std::string::npos);
    EXPECT_EQ(progress.back(), "") << "the end clears the status";
}

// Runs in a row from the message loop, while a log viewer shows the log live; the hits of
// every run come in the walk's order.
TEST_F(FindInFiles, RunsInARowWithTheLogShownGiveTheSameLog)
{
    // Makes 240 files with three hits each, 720 in all, which stays under the listing limit, so no
    // limit line appears in the log.
    for (int d = 0; d < 6; ++d)
        for (int f = 0; f < 40; ++f)
            dir.write("w/d" + String::valueOf(d) + "/f" + String::valueOf(f) + ".c",
                      "int key;\n/* key */\nint x = key;\n");
    const Ref<LogViewer> viewer = showLog(600, 400);

    // What one search of the walk's files in order finds.
    std::vector<std::string> expected;
    // Built with the same settings as the answer below: case matters, whole words off. The two
    // must change together or the comparison fails.
    const FileFinder finder("key", true, false, registeredTokenizers(globalActionRegistry()));
    FolderWalk walk;
    walk.visit = [&](const std::shared_ptr<const WalkedFolder>& folder, const std::vector<String>& names) {
        // Searches one file after another on this thread, which gives the order that the action's
        // runs must reproduce. The texts have no leading spaces because they are compared with the
        // items themselves, not with the indented lines of logLines.
        for (const String& name : names)
            for (const FindHit& hit : finder.searchFile(folder->pathOf(name)).hits)
                expected.push_back(folder->pathOf(name).str() + "(" + std::to_string(hit.line) + ", " +
                                   std::to_string(hit.column) + "):" + hit.text.str());
        return true;
    };
    walkFindFolder(dir.path("w"), true, walk);
    ASSERT_EQ(expected.size(), 6u * 40u * 3u);

    auto action = make<FindAction>();
    answer = Answer{"key", true, false};
    // The same action is used again and again, so hits lost, doubled, reordered or left over from
    // the run before would show as a difference.
    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE(run);
        log->clear();
        findWithLoop(*action, "w");
        // One top-level item stands for the run; its children are the hits, followed by the count
        // line, which is checked and taken off before the hits are compared.
        const std::vector<Ref<LogItem>> items = log->getItems();
        ASSERT_EQ(items.size(), 1u);
        std::vector<std::string> hits;
        for (const Ref<LogItem>& item : items[0]->getChildren())
            hits.push_back(item->toString().str());
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(hits.back(), findCountLine(static_cast<long long>(expected.size())).str());
        hits.pop_back();
        EXPECT_EQ(hits, expected);
    }
}

TEST_F(FindInFiles, ScreenshotOfTheDialogAndTheLog)
{
    // Four hits here and one in the file without an extension make the five that the last check
    // expects.
    dir.write("w/a.c", "int count;\n/* count\n   the count */\nreturn count;\n");
    dir.write("w/sub/notes", "count me in\n");
    const Ref<LogViewer> viewer = showLog(700, 260);
    QImage dialogPicture;
    answer = Answer{"count", true, false};
    onDialog = [&](ui::DialogLayout& dialog) {
        // The hook runs before the answer is entered, so the fields are filled here first;
        // otherwise the picture would show them as the dialog opened.
        dialog.setText(ui::DlgFind::ITEM_TEXT, "count");
        dialog.setBoolean(ui::DlgFind::ITEM_WORD, false);
        dialogPicture = dialog.dialog()->grab().toImage();
    };
    auto action = make<FindAction>();
    findWithLoop(*action, "w");
    // Opens the run's item so that the hits are visible in the picture.
    if (auto* control = dynamic_cast<ui::JTreeControl*>(viewer->getInnerControl()))
        control->expandItem(viewer->getTree()->getChild(nullptr, 0));
    // Lets the expanded tree lay out and repaint before the window is grabbed.
    ui::testing::processEvents();
    const QImage logPicture = frame->window()->grab().toImage();
    ASSERT_FALSE(dialogPicture.isNull());
    // Room for the two pictures one above the other: the greater width and the sum of the heights.
    // The white fill covers the strip beside the narrower one.
    QImage both(std::max(dialogPicture.width(), logPicture.width()),
                dialogPicture.height() + logPicture.height(), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, dialogPicture);
    painter.drawImage(0, dialogPicture.height(), logPicture);
    // Ends the painting before the image is saved.
    painter.end();
    // Saving does not create missing folders, so the target folder is made first.
    QDir().mkpath(OLV_SCREENS_DIR);
    EXPECT_TRUE(both.save(QString(OLV_SCREENS_DIR) + "/find-in-files.png"));
    EXPECT_EQ(logLines(*log).back(), "  5 occurrences have been found");
}

} // namespace
} // namespace olv::app::findtest
