// The per-file result cache and the cache files: where they land (hostile names included),
// "writeCacheObject" and "clean", and a cache folder that cannot be written.
#include "app/actions/ActionCache.h"
#include "app/actions/tests/ActionTestSupport.h"

#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/tests/TestTree.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/LoopTurn.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Values.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace olv::app {
namespace {

namespace fs = std::filesystem;
using testing::logLines;
using testing::TestAction;
using workspace::DataFile;
using workspace::FileSet;

class ActionCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        registry = make<ActionRegistryImpl>(dir.path("cache"));
        parser = make<TestAction>(
            "parse", [](ActionContext& c) { return make<ObjectString>("parsed " + c.object->toString()); },
            true);
        tokenizer = make<TestAction>(
            "tokenize", [](ActionContext&) { return make<TokenizeObject>(); }, true);
        registry->registerAction(parser.get());
        registry->registerAction(tokenizer.get());
    }

    // Every request gets a new context, so flags left by one action cannot reach the next. The
    // writer is shared, which is why tests can find the lines of earlier requests by index.
    Ref<Object> run(const char* name, Object* object)
    {
        ActionContext context(object, nullptr);
        context.logWriter = &writer;
        return registry->performAction(name, context);
    }

    // Every file below the folder, as paths relative to it.
    static std::vector<std::string> filesBelow(const String& folder)
    {
        std::vector<std::string> files;
        // A cache folder that was never made counts as empty; the directory iterator would throw
        // on it.
        if (fs::exists(folder.str()))
            for (const auto& entry : fs::recursive_directory_iterator(folder.str()))
                if (entry.is_regular_file())
                    files.push_back(fs::relative(entry.path(), folder.str()).string());
        // Directory iteration has no fixed order, so the names are sorted before they are compared
        // with a written-out list.
        std::sort(files.begin(), files.end());
        return files;
    }

    ::olv::testing::TempDir dir;
    Ref<ActionRegistryImpl> registry;
    Ref<TestAction> parser;
    Ref<TestAction> tokenizer;
    Ref<ProjectLog> log = make<ProjectLog>();
    // Members are initialised in the order they are declared, so the log must stay above the
    // writer that takes its pointer.
    LogWriter writer{log.get()};
};

TEST_F(ActionCache, CacheFilesAreWrittenReusedAndCleaned)
{
    dir.write("ws/src/A.java", "class A {}");
    auto root = make<workspace::RootFileSet>(dir.path("ws"), make<workspace::DirFileSetType>());
    root->loadChildren();
    FileSet* src = root->findFileSet("src");
    ASSERT_NE(src, nullptr);
    src->loadChildren();
    DataFile* file = src->findDataFile("A.java");
    ASSERT_NE(file, nullptr);

    EXPECT_FALSE(run("writeCacheObject", file)) << "nothing cached yet";
    Ref<Object> parsed = run("parse", file);
    run("tokenize", file);
    // This compares object identity, not text: the second request must hand back the very object
    // of the first.
    EXPECT_EQ(run("parse", file), parsed);
    EXPECT_EQ(parser->calls, 1);
    Ref<Object> written = run("writeCacheObject", file);
    ASSERT_TRUE(written);
    // The outcome counts source files, not cache files: one Java file gives "1" although two files
    // appear below the cache folder.
    EXPECT_EQ(written->toString(), "1");
    EXPECT_EQ(filesBelow(dir.path("cache")),
              (std::vector<std::string>{"src/parse/A.java.prs", "src/parse/A.java.prs.tok"}));

    // A later modification time makes the next request parse again.
    const fs::path onDisk = dir.path("ws/src/A.java").str();
    // The time is moved on by ten seconds instead of waiting, so the change shows even where the
    // file system keeps coarse times.
    fs::last_write_time(onDisk, fs::last_write_time(onDisk) + std::chrono::seconds(10));
    // The old result is still held by parsed, so a new object cannot happen to get the same
    // address and pass for the old one.
    EXPECT_NE(run("parse", file), parsed);
    EXPECT_EQ(parser->calls, 2);

    run("clean", file);
    EXPECT_EQ(filesBelow(dir.path("cache")), std::vector<std::string>{}) << "parse and token files go";
    EXPECT_FALSE(registry->getCacheObject(file, false));
    run("clean", file); // nothing left to delete is no failure
}

TEST_F(ActionCache, OtherNamesKeepTheirResultsBesideParseAndTokens)
{
    auto root = make<workspace::testing::TestRoot>("ws");
    root->actions().modified = 1;
    Ref<DataFile> file = root->getOrCreateDataFile("image.bmp");
    auto cache = make<ActionCacheObject>();
    auto view = make<Integer>(7);
    cache->putCachedObject("view", file.get(), view);
    cache->putCachedObject("parse", file.get(), make<ObjectString>("p"));
    EXPECT_EQ(cache->getCachedObject("view", file.get()), Ref<Object>(view));
    EXPECT_EQ(cache->getCachedObject("View", file.get()), nullptr) << "names are case-sensitive";
    // Storing null removes the result of that one name; the "parse" result beside it stays.
    cache->putCachedObject("view", file.get(), nullptr);
    EXPECT_FALSE(cache->getCachedObject("view", file.get()));
    EXPECT_TRUE(cache->getCachedObject("parse", file.get()));
    root->actions().modified = 2;
    EXPECT_FALSE(cache->getCachedObject("parse", file.get()));
    // The time goes back to the value the result was stored under. A cache that only hid stale
    // results would answer again here, so the miss shows that the look-up at time 2 really removed
    // them.
    root->actions().modified = 1;
    EXPECT_FALSE(cache->getCachedObject("parse", file.get())) << "a stale look-up dropped the results";
}

// On a message loop's thread a file's time is read once a turn: a change made outside the
// program shows in the next turn, a file the program writes at once; a thread without a loop
// reads the time on every answer.
TEST_F(ActionCache, ATimeReadInATurnHoldsUntilTheNextTurnOrAWrite)
{
    auto root = make<workspace::testing::TestRoot>("ws");
    root->actions().modified = 1;
    Ref<DataFile> file = root->getOrCreateDataFile("a.c");
    auto cache = make<ActionCacheObject>();
    // Each miss below drops the stored results, so they are put back with this before the next
    // check.
    const auto fill = [&] {
        cache->putCachedObject("parse", file.get(), make<ObjectString>("p"));
    };

    fill();
    root->actions().modified = 2;
    EXPECT_FALSE(cache->getCachedObject("parse", file.get())) << "no turn: read every time";

    // From here the thread is inside a turn. The result is stored at time 2, and the change to 3
    // goes unnoticed because the time is not read again.
    LoopTurn::begin();
    fill();
    root->actions().modified = 3;
    EXPECT_TRUE(cache->getCachedObject("parse", file.get())) << "read when stored in this turn";
    bool seenByWorker = true;
    // The flag starts as true, so a thread that never did its look-up would fail the test. Joining
    // at once keeps the two threads from using the cache at the same time.
    std::thread([&] { seenByWorker = cache->getCachedObject("parse", file.get()) != nullptr; }).join();
    EXPECT_FALSE(seenByWorker) << "a worker reads the time, and the stale results go";

    fill();
    EXPECT_TRUE(cache->getCachedObject("parse", file.get()));
    root->actions().modified = 4;
    EXPECT_TRUE(cache->getCachedObject("parse", file.get()));
    // A second begin without an end between them is enough to start a new turn.
    LoopTurn::begin();
    EXPECT_FALSE(cache->getCachedObject("parse", file.get())) << "the next turn reads the time";

    fill();
    EXPECT_TRUE(cache->getCachedObject("parse", file.get()));
    root->actions().modified = 5;
    // The file written is not the cached one. A write through the program makes the time of the
    // cached file be read again, whichever file was written.
    writeFileAtomically(dir.path("written"), std::vector<std::uint8_t>{1});
    EXPECT_FALSE(cache->getCachedObject("parse", file.get())) << "a file written reads the time again";

    fill();
    EXPECT_TRUE(cache->getCachedObject("parse", file.get()));
    root->actions().modified = 6;
    globalFileSystem().deleteFile(dir.path("written"));
    EXPECT_FALSE(cache->getCachedObject("parse", file.get())) << "so does a file deleted";

    fill();
    LoopTurn::end();
    root->actions().modified = 7;
    EXPECT_FALSE(cache->getCachedObject("parse", file.get())) << "between turns: read every time";
}

TEST_F(ActionCache, HostileNamesStayInsideTheCacheFolder)
{
    const String cacheFolder = dir.path("cache");
    auto root = make<workspace::testing::TestRoot>("ws");
    // The folders are nested, so the last one has a parent chain of "..", "../.." and an absolute
    // path. A file below it combines all three.
    Ref<FileSet> up = root->getOrCreateFileSet("..");
    Ref<FileSet> upper = up->getOrCreateFileSet("../..");
    Ref<FileSet> absolute = upper->getOrCreateFileSet(dir.path("abs"));
    // The names cover climbing with slashes, a plain name below climbing folders, an absolute
    // path, backslashes, and a file that belongs to no folder.
    std::vector<Ref<DataFile>> files{up->getOrCreateDataFile("../../x"), upper->getOrCreateDataFile("x"),
                                     absolute->getOrCreateDataFile(dir.path("escaped")),
                                     absolute->getOrCreateDataFile("a\\..\\..\\b"),
                                     make<DataFile>("../loose")};
    const CachePaths paths(cacheFolder);
    // The closing slash matters: without it a sibling such as "cache2" would pass the prefix
    // check. The weak form of canonical is used because the paths checked need not exist yet.
    const std::string inside = fs::weakly_canonical(cacheFolder.str()).string() + "/";
    for (const Ref<DataFile>& file : files) {
        SCOPED_TRACE(file->getFileName().str());
        for (const String& path :
             {paths.getParseCachePath(*file, true), paths.getFormatOutputPath(*file, true)})
            EXPECT_EQ(fs::weakly_canonical(path.str()).string().rfind(inside, 0), 0u) << path.str();
        run("parse", file.get());
        run("tokenize", file.get());
        EXPECT_EQ(run("writeCacheObject", file.get())->toString(), "1");
    }
    EXPECT_EQ(fs::weakly_canonical(paths.getFolderParsePath(*upper, true).str()).string().rfind(inside, 0),
              0u);
    // The first count covers the whole temporary folder, the second only the cache inside it. One
    // stray file anywhere else in the temporary folder makes them differ.
    EXPECT_EQ(filesBelow(dir.path()).size(), filesBelow(cacheFolder).size()) << "nothing written outside";
    EXPECT_FALSE(fs::exists(dir.path("x").str()));
    // The percent sign is escaped as well, which keeps names apart: a literal "%2F" becomes
    // "%252F" and cannot be mistaken for an escaped slash. Dots in a longer name stay as they are.
    EXPECT_EQ(CachePaths::escapeName("../a/b%"), "..%2Fa%2Fb%25");
    // A name that is only ".." has no slash to escape but would still mean the parent folder, so
    // here the dots themselves are replaced.
    EXPECT_EQ(CachePaths::escapeName(".."), "%2E%2E");
}

TEST_F(ActionCache, FolderFilesHoldEveryFileOfTheSet)
{
    auto root = make<workspace::testing::TestRoot>("ws");
    Ref<FileSet> src = root->getOrCreateFileSet("src");
    Ref<FileSet> none = root->getOrCreateFileSet("none");
    src->getOrCreateDataFile("A.java");
    src->getOrCreateDataFile("B.java");
    // Nothing was parsed beforehand, so this request has to produce the results itself; the two
    // parser calls checked below are one for each file.
    Ref<Object> outcome = run("writeCacheObject", src.get());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->toString(), "0");
    run("writeCacheObject", none.get());
    EXPECT_EQ(filesBelow(dir.path("cache")),
              (std::vector<std::string>{"src/parse/src.prs", "src/parse/src.prs.tok"}))
        << "a folder without a file list writes nothing";
    EXPECT_EQ(parser->calls, 2);
    EXPECT_EQ(logLines(*log)[1], "  saveParseFile FileSet src (ms)");
}

TEST_F(ActionCache, ACacheFolderThatCannotBeWrittenIsReported)
{
    // A plain file takes the place of the cache folder, so making the folder fails whatever rights
    // the test runs with.
    dir.write("cache", "a file where the folder should be");
    auto root = make<workspace::testing::TestRoot>("ws");
    Ref<DataFile> file = root->getOrCreateDataFile("A.java");
    run("parse", file.get());
    Ref<Object> written = run("writeCacheObject", file.get());
    ASSERT_TRUE(written);
    // A failed write answers "0", which differs from the null answered when nothing is cached for
    // the file.
    EXPECT_EQ(written->toString(), "0");
    const std::vector<std::string> lines = logLines(*log);
    ASSERT_EQ(lines.size(), 3u);
    // Index 0 belongs to the earlier parse request. The error follows the timed line and is
    // indented because it lies below it.
    EXPECT_EQ(lines[1], "writeCacheObject A.java (ms)");
    EXPECT_EQ(lines[2].rfind("  Error : Cache file [", 0), 0u) << lines[2];

    ActionContext folder(root.get(), nullptr);
    folder.logWriter = &writer;
    EXPECT_EQ(registry->performAction("writeCacheObject", folder)->toString(), "0");
    EXPECT_NE(logLines(*log).back().find("Error : Cache file ["), std::string::npos);
}

} // namespace
} // namespace olv::app
