// The GZIP and tar actions as the action registry runs them: which names apply to which
// objects (beside another "decompress" of the same name), what "decompress" gives, the
// "gzip" and "tar" runs through a scripted save dialog, and failures as log lines.
#include "archives/ObjectGzip.h"
#include "archives/ObjectTar.h"
#include "archives/tests/GzipTarFixtures.h"
#include "archives/ui/GzipActions.h"
#include "archives/ui/TarActions.h"

#include "app/actions/tests/ActionTestSupport.h"
#include "workspace/MemFileSet.h"

#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Values.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::archives {
namespace {

using app::ActionContext;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace olv::archives::testing;
using olv::testing::TempDir;

// Gives each test a temporary folder "f" on disk, a new registry holding the gzip and tar actions,
// a log to read back, and a hook in place of the save dialog. A test steers the dialog through
// chosen and reads the suggested name from proposed.
class ArchiveActions : public ArchivesTest {
protected:
    void SetUp() override
    {
        ArchivesTest::SetUp();
        ui::testing::app();
        dir.write("f/notes.txt", "notes");
        dir.writeBytes("f/notes.txt.gz", gzipMember(bytesOf("the notes\n")));
        dir.write("f/sub/inner.txt", "inner");
        dir.write("f/a.zip", "PK");
        registerTar(registry.get());
        registerGzip(registry.get());
        root = diskRoot(dir.path("f"));
        // The folder is read once, here. A test that adds files later has to call scanDisk before
        // file() can find them.
        root->loadChildren();
        // chosen is read when the dialog runs, so a test can change it between two actions. Left
        // unset, it acts as a cancelled dialog.
        hooks->fileDialog = [this](ui::FileDialog& d) {
            proposed = d.getFile();
            return chosen;
        };
    }

    workspace::DataFile* file(const char* name) { return root->findDataFile(name); }

    Ref<Object> perform(const char* action, Object* object, bool recursive = false)
    {
        // Each call gets a context of its own, so a recurse flag that an action clears does not
        // carry over to the next call.
        ActionContext context(object, nullptr);
        context.logWriter = &writer;
        context.recurse = recursive ? 1 : 0;
        return registry->performAction(action, context);
    }

    int canPerform(const char* action, Object* object)
    {
        ActionContext context(object, nullptr);
        return registry->canPerform(action, context);
    }

    std::vector<std::string> logLines() const { return app::testing::logLines(*log); }

    // The order of these members matters: registry takes a path inside dir and writer takes log,
    // so dir and log have to be built first and destroyed last.
    TempDir dir;
    Ref<app::ActionRegistryImpl> registry = make<app::ActionRegistryImpl>(dir.path("cache"));
    Ref<app::ProjectLog> log = make<app::ProjectLog>();
    app::LogWriter writer{log.get()};
    Ref<workspace::RootFileSet> root;
    ui::ScopedModalHooks hooks;
    String proposed, chosen;
};

int intOf(const Ref<Object>& result)
{
    auto value = ref_cast<Integer>(result);
    // INT_MIN marks a result that is no Integer; it cannot be mistaken for the 1 or -1 the tests
    // expect.
    return value ? value->intValue() : INT_MIN;
}

TEST_F(ArchiveActions, EachNameAppliesToItsObjects)
{
    // Another format's "decompress" beside ours: the registry asks each in turn.
    auto zip = make<app::testing::TestAction>(
        "decompress", [](ActionContext&) { return make<ObjectString>("zip entry"); }, false,
        [](ActionContext& c) {
            auto* f = dynamic_cast<workspace::DataFile*>(c.object);
            return f && f->getTypeCode() == workspace::FileKind::Zip ? 1 : 0;
        });
    registry->registerAction(zip.get());

    // "sub" is the only folder inside "f", so index 0 finds it.
    workspace::FileSet* sub = root->getFileSet(0);
    // "tar" on a plain file is expected to give 1 because its file side is offered on every
    // object, although running it does nothing.
    const struct {
        const char* action;
        Object* object;
        int state;
    } rows[] = {
        {"decompress", file("notes.txt.gz"), 1},
        {"decompress", file("notes.txt"), 0},
        {"decompress", file("a.zip"), 1},
        {"decompress", root.get(), 1}, // a folder walk decompresses its files
        {"gzip", file("notes.txt.gz"), 3},
        {"gzip", file("notes.txt"), 1},
        {"gzip", root.get(), 1},
        {"gzip", sub, 1},
        {"tar", file("notes.txt"), 1},
        {"tar", root.get(), 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(canPerform(row.action, row.object), row.state)
            << row.action << " " << row.object->toString().str();

    // Both actions answer to "decompress" here; the two results show that the object decides which
    // of them runs.
    EXPECT_EQ(ref_cast<ObjectString>(perform("decompress", file("a.zip")))->toString(), "zip entry");
    EXPECT_TRUE(ref_cast<workspace::MemDataFile>(perform("decompress", file("notes.txt.gz"))));
}

TEST_F(ArchiveActions, RegistrationIsOncePerRegistryAndCanBeUndone)
{
    // SetUp has already registered both formats, so the repeated calls must leave this count as it
    // is.
    const std::size_t count = registry->getAllActions().size();
    registerGzip(registry.get());
    registerTar(registry.get());
    EXPECT_EQ(registry->getAllActions().size(), count);

    unregisterGzip(registry.get());
    unregisterTar(registry.get());
    // Three fewer, one for each name in the loop below. The loop also asks about the folder, which
    // shows that the folder sides are gone too.
    EXPECT_EQ(registry->getAllActions().size(), count - 3);
    for (const char* name : {"decompress", "gzip", "tar"}) {
        EXPECT_EQ(canPerform(name, file("notes.txt.gz")), 0) << name;
        EXPECT_EQ(canPerform(name, root.get()), 0) << name;
    }
}

// The "parse" and "view" actions make their readers by class name.
TEST_F(ArchiveActions, TheReadersAreMadeByClassName)
{
    for (const char* name : {"ParserGzip", "ViewerGzip", "ParserTar", "ViewerTar"}) {
        Ref<binformats::ParserByteArray> reader =
            ref_cast<binformats::ParserByteArray>(globalRuntime().createObject(name));
        // Stops the test here, since the next line goes through the pointer.
        ASSERT_TRUE(reader) << name;
        EXPECT_EQ(String(reader->getClass()->getClassName()), name);
    }
    auto gz = ref_cast<binformats::ParserByteArray>(globalRuntime().createObject("ParserGzip"));
    // The stream is a temporary, so the parser has to keep its own hold on it for the parse on the
    // next line to have anything to read.
    gz->setSource(make<MemoryInputStream>(gzipMember(bytesOf("x"))).get());
    EXPECT_TRUE(ref_cast<ObjectGzip>(gz->parse("x.gz")));
    auto tar = ref_cast<binformats::ParserByteArray>(globalRuntime().createObject("ParserTar"));
    tar->setSource(make<MemoryInputStream>(tarArchive({{"src/main.c", bytesOf("int x;\n")}})).get());
    EXPECT_TRUE(ref_cast<ObjectTar>(tar->parse("x.tar")));
}

TEST_F(ArchiveActions, DecompressGivesTheMemoryFileNamedWithoutGz)
{
    auto result = ref_cast<workspace::MemDataFile>(perform("decompress", file("notes.txt.gz")));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getFileName(), dir.path("f/notes.txt"));
    // Having the global set as parent does not enter the file in it: the lookup by name on the
    // next line must find nothing.
    EXPECT_EQ(result->getParent(), workspace::RootMemFileSet::getGlobal());
    EXPECT_FALSE(workspace::RootMemFileSet::getGlobal()->findDataFile(result->getFileName()));
    // The file "notes.txt" on disk holds "notes", so these bytes can only have come from the gzip
    // member.
    EXPECT_EQ(readStream(result.get()), bytesOf("the notes\n"));
    EXPECT_THAT(logLines(), ElementsAre("decompress notes.txt.gz (ms)"));
}

TEST_F(ArchiveActions, DecompressFailuresAndWarningsAreLogLines)
{
    Bytes damaged = gzipMember(bytesOf("the notes\n"));
    // A gzip member ends with four bytes of CRC-32 and four of length. The eighth byte from the
    // end is the first of the checksum, so the data still unpacks and only the check fails.
    damaged[damaged.size() - 8] ^= 1;
    dir.writeBytes("f/damaged.gz", damaged);
    Bytes trailing = gzipMember(bytesOf("kept"));
    trailing.push_back('!');
    dir.writeBytes("f/trailing.gz", trailing);
    // Both files were written after SetUp read the folder, so it is scanned again.
    root->scanDisk(true, false);

    // Damage gives no result at all, while trailing bytes cost only a warning and the content is
    // still delivered.
    EXPECT_FALSE(perform("decompress", file("damaged.gz")));
    auto kept = ref_cast<workspace::MemDataFile>(perform("decompress", file("trailing.gz")));
    ASSERT_TRUE(kept);
    EXPECT_EQ(readStream(kept.get()), bytesOf("kept"));

    const std::vector<std::string> lines = logLines();
    // Two runs, each with its own line followed by one message; the checks below index the vector,
    // so a wrong count ends the test.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "decompress damaged.gz (ms)");
    EXPECT_THAT(lines[1], HasSubstr("GZIP member at offset 0x0: CRC-32"));
    EXPECT_EQ(lines[2], "decompress trailing.gz (ms)");
    // 0x18 is 24, the length of the whole member: 10 bytes of header, 6 of deflate data for "kept"
    // and 8 of trailer. The offset therefore points at the added '!'.
    EXPECT_THAT(lines[3], HasSubstr("trailing garbage at offset 0x18 ignored"));
}

TEST_F(ArchiveActions, GzipWritesTheChosenFileThatDecompressesBack)
{
    perform("gzip", root.get());
    EXPECT_EQ(proposed, "") << "the folder side asks nothing";

    // chosen is still unset, so this run is cancelled; the name in proposed shows that the dialog
    // did come up.
    EXPECT_EQ(intOf(perform("gzip", file("notes.txt"))), 1) << "a cancelled choice answers 1 too";
    EXPECT_EQ(proposed, dir.path("f/notes.txt.gz"));

    chosen = dir.path("f/chosen.gz");
    EXPECT_EQ(intOf(perform("gzip", file("notes.txt"))), 1);
    // The answer 1 is the same as for the cancelled run, so only reading the new file back proves
    // that it was written. The scan makes it visible to file().
    root->scanDisk(true, false);
    auto back = ref_cast<workspace::MemDataFile>(perform("decompress", file("chosen.gz")));
    ASSERT_TRUE(back);
    EXPECT_EQ(readStream(back.get()), bytesOf("notes"));
}

TEST_F(ArchiveActions, TarWritesTheFolderWithItsSubFolders)
{
    EXPECT_EQ(intOf(perform("tar", file("notes.txt"))), -1);
    EXPECT_EQ(proposed, "") << "the file side asks nothing";
    // Cancelled as well: a name is proposed beside the folder, and no file may appear under it.
    perform("tar", root.get());
    EXPECT_EQ(proposed, dir.path("f.tar"));
    EXPECT_FALSE(globalFileSystem().exists(dir.path("f.tar")));

    // With "Recursive" set too: one dialog, one archive of the whole tree.
    chosen = dir.path("chosen.tar");
    int dialogs = 0;
    // Replaces the hook from SetUp to count the dialogs. It refers to a local variable, so it must
    // not be called after this test's body ends.
    hooks->fileDialog = [&](ui::FileDialog& d) {
        ++dialogs;
        proposed = d.getFile();
        return chosen;
    };
    // The walk is asked to recurse, but the action sets the context's recurse to 0; otherwise
    // "sub" could bring up a second dialog.
    perform("tar", root.get(), true);
    EXPECT_EQ(dialogs, 1);
    Ref<Object> parsed = parseBytes<ParserTar>(readFileBytes(chosen), "chosen.tar");
    ASSERT_TRUE(parsed);
    workspace::RootMemFileSet* set = ref_cast<ObjectTar>(parsed)->getRootFileSet();
    // The numbers are sizes in bytes: 5 for "inner" and "notes", 2 for "PK". The gzip size is
    // computed because it depends on the compressor. The archive lies outside "f", so it does not
    // list itself.
    EXPECT_THAT(listTree(set),
                ElementsAre("sub/", "sub/inner.txt 5", "a.zip 2", "notes.txt 5",
                            "notes.txt.gz " + std::to_string(gzipMember(bytesOf("the notes\n")).size())));
}

TEST_F(ArchiveActions, WriteFailuresAreLogLinesAndLeaveNoFile)
{
    // The parent folders do not exist, so the file cannot be created; the check on "missing" below
    // shows that the actions do not create them either.
    chosen = dir.path("missing/folder/x.gz");
    EXPECT_FALSE(perform("gzip", file("notes.txt")));
    chosen = dir.path("missing/folder/x.tar");
    perform("tar", root.get());
    EXPECT_FALSE(globalFileSystem().exists(dir.path("missing")));

    const std::vector<std::string> lines = logLines();
    // Each failed run leaves two lines, its own and then an error that names the path it could not
    // write.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "gzip notes.txt (ms)");
    EXPECT_THAT(lines[1], HasSubstr("missing/folder/x.gz"));
    EXPECT_EQ(lines[2], "tar Folder " + root->toString().str() + " (ms)");
    EXPECT_THAT(lines[3], HasSubstr("missing/folder/x.tar"));
}

} // namespace
} // namespace olv::archives
