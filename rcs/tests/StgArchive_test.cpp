// Compound-file archives: what a conversion writes into one, what reading one gives, the
// writes it refuses, damaged administration streams and missing revision streams, the
// conversions both ways, and damaged files.
#include "rcs/StgStorage.h"

#include "rcs/ERcs.h"
#include "rcs/RcsStorage.h"
#include "rcs/tests/StgTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace olv::rcs {
namespace {

using testing::ArchiveFolder;
using testing::describe;
using testing::kSampleArchive;
using testing::kTexts;
using testing::kTextsArchive;
using testing::OpenArchive;
using testing::serialised;
using testing::streamOf;
using testing::thrown;
using testing::writeStgFile;

// Trunk 1.1 and 1.2 (the head, with "@" in its text) and a branch revision 1.1.1.1.
const std::string kSmallArchive = "head\t1.2;\naccess;\nsymbols\n\tREL:1.1.1.1;\nlocks; strict;\n"
                                  "\n\n1.2\ndate\t2026.02.02.00.00.00;\tauthor ann;\tstate Exp;\n"
                                  "branches;\nnext\t1.1;\n"
                                  "\n1.1\ndate\t2026.02.01.00.00.00;\tauthor ann;\tstate Exp;\n"
                                  "branches\n\t1.1.1.1;\nnext\t;\n"
                                  "\n1.1.1.1\ndate\t2026.02.03.00.00.00;\tauthor bob;\tstate Exp;\n"
                                  "branches;\nnext\t;\n"
                                  "\n\ndesc\n@small@@one\n@\n"
                                  "\n\n1.2\nlog\n@two@@\n@\ntext\n@one\nat @@ two\n@\n"
                                  "\n\n1.1\nlog\n@one\n@\ntext\n@d2 1\n@\n"
                                  "\n\n1.1.1.1\nlog\n@br\n@\ntext\n@a1 1\nbranch @@\n@\n";

// The conversion copies each stored text to a stream named after its revision and keeps the rest
// of the history in "DeltaArchive". The test looks at the raw streams first and then at what the
// storage rebuilds from them, so an error in writing can be told from one in reading.
TEST(StgArchive, ConversionWritesOneStreamPerRevision)
{
    ArchiveFolder folder;
    folder.file("f.c,v", &kSmallArchive);
    folder.convert("f.c,v", "f.stg", ArchiveFormat::CompoundFile);

    const auto streams = testing::rootStreams(folder.path("f.stg"));
    std::vector<std::string> names;
    for (const auto& [name, bytes] : streams)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"1.1", "1.1.1.1", "1.2", "DeltaArchive"}));
    // The head whole, the others as scripts, "@" single.
    EXPECT_EQ(streams.at("1.2"), "one\nat @ two\n");
    EXPECT_EQ(streams.at("1.1"), "d2 1\n");
    EXPECT_EQ(streams.at("1.1.1.1"), "a1 1\nbranch @\n");
    EXPECT_TRUE(archives::openStgFile(folder.path("f.stg"))->isCompressed());

    OpenArchive stg(folder.open("f.stg"));
    String name, path;
    EXPECT_EQ(stg.storage->getArchiveName(name), "");
    EXPECT_EQ(stg.storage->getArchivePath(path), "f.stg");
    EXPECT_EQ(stg.rebuilt("1.2"), "one\nat @ two\n");
    EXPECT_EQ(stg.rebuilt("1.1"), "one\n");
    EXPECT_EQ(stg.rebuilt("1.1.1.1"), "one\nbranch @\n");
    // The revision streams hold texts only, so the symbol, the logs and the description can come
    // only from "DeltaArchive". They too have their doubled "@" reduced to one.
    EXPECT_EQ(stg.archive->findDelta("REL")->toString(), "1.1.1.1");
    EXPECT_EQ(stg.archive->findDelta("1.2")->getLog(), "two@");
    EXPECT_EQ(stg.archive->getDescription(), "small@one\n");
}

// Opens the same history through both storages and takes the RCS text as the measure: describe
// compares the administration, texts the rebuilt revisions.
TEST(StgArchive, EveryRevisionRebuildsAsFromTheRcsArchive)
{
    for (const std::string* text : {&kSampleArchive, &kTextsArchive}) {
        ArchiveFolder folder;
        folder.file("f.c,v", text);
        folder.convert("f.c,v", "f.stg", ArchiveFormat::CompoundFile);
        OpenArchive rcs(folder.open("f.c,v"));
        OpenArchive stg(folder.open("f.stg"));
        EXPECT_EQ(describe(*stg.archive), describe(*rcs.archive));
        EXPECT_EQ(stg.texts(), rcs.texts());
        // Keywords that do not name the archive expand alike.
        if (text == &kTextsArchive) {
            // The two archives are opened under different names, so a keyword that includes the
            // archive's name would differ between them. That is why expansion is compared for this
            // one archive only.
            for (const auto& [revision, expected] : kTexts)
                EXPECT_EQ(stg.rebuilt(revision, true), rcs.rebuilt(revision, true)) << revision;
        }
        // A second read into the same archive keeps the revisions its caller holds.
        Delta* head = stg.archive->getTree()->getHeadDelta();
        // The pointer itself is compared, not the revision number: a second read that built new
        // Delta objects would leave callers holding the old ones, even if the numbers were equal.
        stg.storage->readArchive(stg.archive.get());
        EXPECT_EQ(stg.archive->getTree()->getHeadDelta(), head);
    }
}

// A summary that shows whether an archive changed: its locks and revisions.
std::string lockSummary(const DeltaArchive& archive)
{
    // One "user:revision " for each lock and then the number of revisions: a lock of alice on 1.2
    // in an archive of three revisions gives "alice:1.2 3". A lock added or dropped, or a revision
    // added, changes the string.
    std::string out;
    for (const DeltaArchive::Lock& lock : archive.getLocks())
        out += lock.user.str() + ":" + lock.delta->toString().str() + " ";
    return out + std::to_string(collectDeltas(archive.getTree()).size());
}

// Each case runs one writing call on a freshly opened archive and expects the read-only error. The
// locks and revisions in memory are compared after each call, the bytes of the file once after all
// of them.
TEST(StgArchive, WritesAreRefusedBeforeAnythingChanges)
{
    struct Case {
        const char* what;
        std::function<void(RevisionStorage&, DeltaArchive&)> run;
    };
    // The first four cases call the storage directly. The others go through DeltaArchive, which
    // keeps locks and revisions in memory as well, so there the refusal has to come before that
    // state is touched.
    const Case cases[] = {
        {"addRevision",
         [](RevisionStorage& s, DeltaArchive& a) {
             s.addRevision(a.findDelta("1.2"));
         }},
        {"setChangedRevision",
         [](RevisionStorage& s, DeltaArchive& a) {
             s.setChangedRevision(a.findDelta("1.2"));
         }},
        {"writeRevision",
         [](RevisionStorage& s, DeltaArchive& a) {
             s.getRevisionText()->writeRevision(a.findDelta("1.2"), streamOf("x\n").get(), false);
         }},
        {"commit",
         [](RevisionStorage& s, DeltaArchive&) {
             s.commit();
         }},
        {"checkIn",
         [](RevisionStorage& s, DeltaArchive& a) {
             // Alice already holds the lock on 1.2, so a missing lock is no reason for this
             // check-in to fail. The comparison with kReadOnlyMessage below makes sure of the
             // cause.
             a.checkIn("alice", &s, "1.2", "", streamOf("new\n").get(), "l");
         }},
        {"checkOut",
         [](RevisionStorage& s, DeltaArchive& a) {
             a.checkOut("bob", &s, "1.1", nullptr);
         }},
        {"checkOut with text",
         [](RevisionStorage& s, DeltaArchive& a) {
             a.checkOut("bob", &s, "1.1", newByteArrayStream().get());
         }},
        {"undoCheckOut",
         [](RevisionStorage& s, DeltaArchive& a) {
             // There is a lock of alice on 1.2 to give back, so the call has real work that must
             // be refused.
             a.undoCheckOut("alice", &s, "1.2");
         }},
    };
    ArchiveFolder folder;
    folder.file("f.c,v", &kSampleArchive);
    folder.convert("f.c,v", "f.stg", ArchiveFormat::CompoundFile);
    const std::string bytes = folder.read("f.stg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened for rewriting, so the refusal is not owed to a read-only open mode. A new object
        // for each case keeps one case from affecting the next.
        OpenArchive stg(folder.open("f.stg", kRewriteArchive));
        const std::string before = lockSummary(*stg.archive);
        EXPECT_EQ(thrown<ERcsArchive>([&] { c.run(*stg.storage, *stg.archive); }).getMessage(),
                  StgStorage::kReadOnlyMessage);
        EXPECT_EQ(lockSummary(*stg.archive), before);
        // Rolling back after a refused write must neither throw nor touch the file; the byte
        // comparison after the loop covers this too.
        stg.storage->rollback();
    }
    // Compared only now, when every storage of the loop has been rolled back and destroyed, so
    // anything written at either moment would show.
    EXPECT_EQ(folder.read("f.stg"), bytes);
    // Reading still works, locking status included.
    OpenArchive stg(folder.open("f.stg"));
    // The text is not compared here; it is enough that get does not throw. The lock of alice must
    // still be there after all the refused calls.
    auto out = newByteArrayStream();
    stg.archive->get(stg.storage.get(), "1.1.1.2", out.get());
    EXPECT_EQ(stg.archive->findDelta("1.2")->getLockedBy(), "alice");
}

// Error code 8 stands for something that is not there: the administration, a revision's stream or
// the archive as a whole. For a revision the error's argument tells which one.
TEST(StgArchive, MissingStreamsAreCode8)
{
    ArchiveFolder folder;
    folder.file("f.c,v", &kSmallArchive);
    folder.convert("f.c,v", "f.stg", ArchiveFormat::CompoundFile);
    auto streams = testing::rootStreams(folder.path("f.stg"));

    // No administration at all.
    std::vector<std::pair<String, std::string>> texts;
    for (const auto& [name, bytes] : streams)
        if (name != "DeltaArchive")
            texts.emplace_back(name, bytes);
    writeStgFile(folder.path("none.stg"), texts);
    folder.file("none.stg");
    // Opening succeeds without "DeltaArchive"; the error comes only when the administration is
    // read. An exception here would fail the test, as the open is outside thrown.
    Ref<RevisionStorage> none = folder.open("none.stg");
    auto archive = make<DeltaArchive>();
    EXPECT_EQ(thrown<ERcsArchive>([&] { none->readArchive(archive.get()); }).getErrorCode(), 8);

    // No stream for revision 1.1: what needs it fails naming it, the rest still rebuilds.
    std::vector<std::pair<String, std::string>> partial;
    for (const auto& [name, bytes] : streams)
        if (name != "1.1")
            partial.emplace_back(name, bytes);
    writeStgFile(folder.path("partial.stg"), partial);
    OpenArchive stg(folder.open("partial.stg"));
    // 1.2 is the head and stored whole, so it needs no other stream.
    EXPECT_EQ(stg.rebuilt("1.2"), "one\nat @ two\n");
    for (const char* revision : {"1.1", "1.1.1.1"}) {
        const auto e = thrown<ERcsArchive>([&] { stg.rebuilt(revision); });
        EXPECT_EQ(e.getErrorCode(), 8);
        EXPECT_EQ(e.getArgument(), "1.1");
    }

    // A file that is no compound file, and an empty one, are no archive.
    const std::string junk = "no archive here";
    const std::string empty;
    for (const std::string* content : {&junk, &empty}) {
        folder.file("junk", content);
        // Unlike the file without administration above, these are refused by the open itself.
        EXPECT_EQ(thrown<ERcsArchive>([&] { folder.open("junk"); }).getErrorCode(), 8);
    }
}

// An archive whose tree or names an RCS archive could not hold, and administration streams
// that do not deserialise: each is an ERcsArchive, and the archive read into is left empty.
TEST(StgArchive, DamagedAdministrationIsRefused)
{
    // Archives are serialised below before any is opened through a storage, so the classes are
    // registered here first.
    registerRcsClasses();
    // Adds the numbers in the order given. A trunk runs from the newest revision to the oldest, so
    // {"1.1", "1.2"} is in the wrong order. The author is set so that a missing one cannot be the
    // cause of the refusal.
    const auto treeOf = [](std::vector<const char*> trunk) {
        auto archive = make<DeltaArchive>();
        for (const char* number : trunk) {
            Ref<Delta> delta = MainBranch::newDelta(number);
            delta->setAuthor("ann");
            archive->getTree()->addTailDelta(delta);
        }
        return serialised(*archive);
    };
    // initHead makes revision 1.1. With "ann" the result is the valid stream used as the control;
    // with other names only the author is wrong.
    const auto withAuthor = [](const char* author) {
        auto archive = make<DeltaArchive>();
        archive->initHead(nullptr)->setAuthor(author);
        return serialised(*archive);
    };
    const auto withBranch = [](const char* first) {
        auto archive = make<DeltaArchive>();
        Delta* base = archive->initHead(nullptr);
        base->setAuthor("ann");
        Ref<Delta> side = MainBranch::newDelta(first);
        side->setAuthor("bob");
        auto branch = make<Branch>();
        branch->addTailDelta(side);
        base->addBranch(branch);
        return serialised(*archive);
    };
    const auto withSymbol = [](const char* name) {
        auto archive = make<DeltaArchive>();
        archive->initHead(nullptr)->setAuthor("ann");
        archive->putSymbol(name, "1.1");
        return serialised(*archive);
    };
    const auto withExpand = [](int mode) {
        auto archive = make<DeltaArchive>();
        archive->setExpand(mode);
        return serialised(*archive);
    };
    // A symbol count that claims more entries than the stream holds.
    const auto hugeCount = [] {
        // Writes the fields by hand in the order a DeltaArchive stream has them, up to the symbol
        // count, and then stops. The order has to follow that of DeltaArchive, or the stream would
        // be refused earlier for another reason. The reader must reject the count instead of
        // making room for 100000000 entries.
        Archive ar(StgStorage::kArchiveStream);
        String text;
        for (int i = 0; i < 4; ++i)
            ar.io(text);
        std::int32_t expand = 0, strict = 1;
        ar.io(expand);
        ar.io(strict);
        ar.writeObject(nullptr);
        auto tree = make<MainBranch>();
        ar.writeObject(tree.get());
        ar.writeCount(100000000);
        const auto bytes = ar.takeBytes();
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string good = withAuthor("ann");
    struct Case {
        const char* what;
        std::string stream;
    };
    // The first four streams break off or do not parse; the others parse, but hold a value that
    // RCS text could not. An empty stream is a damaged one, not a missing one, so it belongs here
    // and not with code 8.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"no archive", "not an archive at all"},
        {"count beyond the stream", hugeCount()},
        {"expand mode", withExpand(99)},
        {"branch number on the trunk", treeOf({"1.1.1.1"})},
        {"three fields on the trunk", treeOf({"1.2.3"})},
        {"a number that is none", treeOf({"1.x"})},
        {"twice", treeOf({"1.2", "1.2"})},
        {"oldest first", treeOf({"1.1", "1.2"})},
        {"side branch of another revision", withBranch("2.1.1.1")},
        {"side branch too deep", withBranch("1.1.1.1.1.1")},
        {"author with a blank", withAuthor("two words")},
        {"author a number", withAuthor("12")},
        {"no author", withAuthor("")},
        {"symbol with a colon", withSymbol("a:b")},
    };
    ArchiveFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stream of 1.1 is there in every case, so the administration alone decides the
        // outcome.
        writeStgFile(folder.path("bad.stg"), {{"DeltaArchive", c.stream}, {"1.1", "text\n"}});
        Ref<RevisionStorage> storage = folder.open("bad.stg");
        auto archive = make<DeltaArchive>();
        const auto e = thrown<ERcsArchive>([&] { storage->readArchive(archive.get()); });
        // Code 0 with a message of its own sets damage apart from a missing stream, which is code
        // 8.
        EXPECT_EQ(e.getErrorCode(), 0);
        EXPECT_FALSE(e.getMessage().isEmpty());
        // What was read before the error must not stay behind: a caller that goes on using the
        // archive would otherwise see half a history.
        EXPECT_EQ(archive->getTree()->getDeltaCount(), 0);
    }
    // The good one reads.
    writeStgFile(folder.path("good.stg"), {{"DeltaArchive", good}, {"1.1", "text\n"}});
    // The control: written and opened in the same way, an intact stream reads, so the cases above
    // fail for what is wrong in them and not for how they were made.
    EXPECT_EQ(OpenArchive(folder.open("good.stg")).rebuilt("1.1"), "text\n");
}

TEST(StgArchive, CreatingMakesACompressedFileAndNeverReplacesOne)
{
    ArchiveFolder folder;
    Ref<RevisionStorage> created = openStgArchiveFile("n.stg", folder.file("n.stg"), kCreateArchive);
    ASSERT_TRUE(created);
    // Releases the storage before the file is opened again, so the check sees what was left on
    // disk.
    created = nullptr;
    EXPECT_TRUE(archives::openStgFile(folder.path("n.stg"))->isCompressed());

    const std::string content = "old history";
    folder.file("old.stg", &content);
    // The existing file is not even an archive, yet its having content is enough for create mode
    // to refuse it.
    EXPECT_THROW(openStgArchiveFile("old.stg", folder.file("old.stg"), kCreateArchive), ERcsArchive);
    EXPECT_EQ(folder.read("old.stg"), content);
    // The general opener writes RCS text in modes 1 and 3.
    EXPECT_TRUE(dynamic_cast<RcsStorage*>(
        openArchiveFile(folder.path("n.stg"), folder.file("n.stg"), kWriteArchive).get()));
}

// ---- conversions ----

TEST(StgArchiveConversion, RoundTripsKeepEveryRevisionAndTheAdministration)
{
    for (const std::string* text : {&kSampleArchive, &kTextsArchive, &kSmallArchive}) {
        ArchiveFolder folder;
        folder.file("f.c,v", text);
        folder.convert("f.c,v", "a.stg", ArchiveFormat::CompoundFile);
        folder.convert("a.stg", "b.stg", ArchiveFormat::CompoundFile);
        folder.convert("b.stg", "back,v", ArchiveFormat::RcsText);
        folder.convert("back,v", "again.stg", ArchiveFormat::CompoundFile);

        OpenArchive original(folder.open("f.c,v"));
        // Each step converts the result of the one before, so a loss anywhere shows in the later
        // archives. All are compared with the original and not with their predecessor. The last
        // one, again.stg, is compared stream by stream below.
        for (const char* name : {"a.stg", "b.stg", "back,v"}) {
            SCOPED_TRACE(name);
            OpenArchive converted(folder.open(name));
            EXPECT_EQ(describe(*converted.archive), describe(*original.archive));
            EXPECT_EQ(converted.texts(), original.texts());
        }
        // The streams of a compound archive come through RCS text unchanged.
        EXPECT_EQ(testing::rootStreams(folder.path("again.stg")), testing::rootStreams(folder.path("a.stg")));
        // The RCS archive written is committed as every RCS archive is: read-only, no "_lock".
        EXPECT_EQ(globalFileSystem().getAttributes(folder.path("back,v")) & kAttrReadOnly, kAttrReadOnly);
        // A conversion works under a lock file named after its target with "_lock" added; none may
        // remain after success.
        for (const char* name : {"a.stg_lock", "b.stg_lock", "back,v_lock", "again.stg_lock"})
            EXPECT_FALSE(folder.exists(name)) << name;
    }
}

// A conversion writes only to a target that is absent or empty and has no lock file. Whatever was
// there must be unchanged after the refusal.
TEST(StgArchiveConversion, TargetsWithContentAndLockFilesAreRefused)
{
    ArchiveFolder folder;
    folder.file("f.c,v", &kSmallArchive);
    folder.convert("f.c,v", "f.stg", ArchiveFormat::CompoundFile);
    const std::string taken = "taken";
    const std::string empty;
    folder.file("taken", &taken);
    folder.file("empty.stg", &empty);
    // Only the lock file exists, not busy.stg itself, as if another writer were at work on that
    // name.
    folder.file("busy.stg_lock", &taken);
    struct Case {
        const char* from;
        const char* to;
        ArchiveFormat format;
    };
    // A file converted to itself is refused in both formats, since the target then has content.
    // Without this the source could be overwritten while it is still being read.
    for (const Case& c :
         {Case{"f.c,v", "taken", ArchiveFormat::CompoundFile}, Case{"f.stg", "taken", ArchiveFormat::RcsText},
          Case{"f.c,v", "f.c,v", ArchiveFormat::RcsText}, Case{"f.stg", "f.stg", ArchiveFormat::CompoundFile},
          Case{"f.c,v", "busy.stg", ArchiveFormat::CompoundFile}}) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        // For busy.stg the lock file is compared, as there is no target to read. One side is made
        // a std::string so that the texts are compared and not the pointers.
        const std::string before = folder.read(c.to == std::string("busy.stg") ? "busy.stg_lock" : c.to);
        EXPECT_THROW(folder.convert(c.from, c.to, c.format), ERcsArchive);
        EXPECT_EQ(folder.read(c.to == std::string("busy.stg") ? "busy.stg_lock" : c.to), before);
        // A refused conversion leaves no lock of its own; busy.stg is excepted because its lock
        // was there before.
        EXPECT_FALSE(folder.exists(String(c.to) + "_lock") && c.to != std::string("busy.stg"));
    }
    // An empty target is no archive: it is replaced.
    folder.convert("f.c,v", "empty.stg", ArchiveFormat::CompoundFile);
    EXPECT_EQ(OpenArchive(folder.open("empty.stg")).rebuilt("1.1"), "one\n");
}

// A revision number as long as a compound file's names allow (31 characters) converts; one
// longer fails, as a missing stream does, and leaves no file behind.
TEST(StgArchiveConversion, FailuresLeaveNothingBehind)
{
    // Trunk 1.1 and a chain of nested branches, each sprouting from the revision before.
    const auto nested = [](int levels) {
        // Each level adds ".1.1", four characters, to the three of "1.1": seven levels make 3 + 7
        // * 4 = 31, eight make 35.
        std::vector<std::string> numbers{"1.1"};
        for (int i = 0; i < levels; ++i)
            numbers.push_back(numbers.back() + ".1.1");
        std::string text = "head\t1.1;\naccess;\nsymbols;\nlocks; strict;\n\n";
        // Every revision names the next one as its branch and the last names none, so the archive
        // is a single chain from the head down.
        for (std::size_t i = 0; i < numbers.size(); ++i)
            text += "\n" + numbers[i] + "\ndate\t2026.01.01.00.00.00;\tauthor a;\tstate Exp;\nbranches" +
                    (i + 1 < numbers.size() ? "\n\t" + numbers[i + 1] : "") + ";\nnext\t;\n";
        text += "\n\ndesc\n@@\n";
        for (std::size_t i = 0; i < numbers.size(); ++i)
            text += "\n\n" + numbers[i] + "\nlog\n@l@\ntext\n@" + (i == 0 ? "base\n" : "a1 1\nx\n") + "@\n";
        return text;
    };
    ArchiveFolder folder;
    const std::string fits = nested(7); // 1.1 and seven levels: 31 characters
    const std::string deep = nested(8); // 35 characters
    folder.file("fits,v", &fits);
    folder.file("deep,v", &deep);
    folder.convert("fits,v", "fits.stg", ArchiveFormat::CompoundFile);
    EXPECT_EQ(OpenArchive(folder.open("fits.stg")).texts(), OpenArchive(folder.open("fits,v")).texts());
    const auto e =
        thrown<ERcsArchive>([&] { folder.convert("deep,v", "deep.stg", ArchiveFormat::CompoundFile); });
    EXPECT_NE(e.getMessage().indexOf("1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1"), -1) << e.getMessage().str();
    // The revisions with shorter numbers could be stored before the long one fails, so both the
    // unfinished target and its lock have to be removed.
    EXPECT_FALSE(folder.exists("deep.stg"));
    EXPECT_FALSE(folder.exists("deep.stg_lock"));

    // A compound archive without the stream of 1.1 converts to neither format.
    folder.file("f.c,v", &kSmallArchive);
    folder.convert("f.c,v", "f.stg", ArchiveFormat::CompoundFile);
    std::vector<std::pair<String, std::string>> partial;
    for (const auto& [name, bytes] : testing::rootStreams(folder.path("f.stg")))
        if (name != "1.1")
            partial.emplace_back(name, bytes);
    writeStgFile(folder.path("partial.stg"), partial);
    // Run for both formats: copying the streams to another compound file needs the text of 1.1 as
    // much as writing RCS text does.
    for (const auto& [to, format] :
         {std::pair{"p,v", ArchiveFormat::RcsText}, std::pair{"p.stg", ArchiveFormat::CompoundFile}}) {
        SCOPED_TRACE(to);
        // to and format are structured bindings, which a lambda cannot capture by a plain [&] in
        // C++17; the initialisers copy them into the closure.
        const auto missing =
            thrown<ERcsArchive>([&, to = to, format = format] { folder.convert("partial.stg", to, format); });
        EXPECT_EQ(missing.getErrorCode(), 8);
        EXPECT_EQ(missing.getArgument(), "1.1");
        EXPECT_FALSE(folder.exists(to));
        EXPECT_FALSE(folder.exists(String(to) + "_lock"));
    }
}

// Phrases kept verbatim that would not read back as RCS text stop the conversion before the
// new archive is put in place.
TEST(StgArchiveConversion, AnArchiveThatWouldNotReadBackIsNotWritten)
{
    ArchiveFolder folder;
    auto archive = make<DeltaArchive>();
    archive->initHead(nullptr)->setAuthor("ann");
    archive->setIgnored("phrase @never closed");
    writeStgFile(folder.path("odd.stg"), {{"DeltaArchive", serialised(*archive)}, {"1.1", "text\n"}});
    // The compound archive itself reads well, as the phrase is just a string in its
    // administration. Only in RCS text does the lone "@" open a string that swallows what follows.
    EXPECT_EQ(OpenArchive(folder.open("odd.stg")).rebuilt("1.1"), "text\n");
    const auto e = thrown<ERcsArchive>([&] { folder.convert("odd.stg", "odd,v", ArchiveFormat::RcsText); });
    EXPECT_NE(e.getMessage().indexOf("does not read back"), -1) << e.getMessage().str();
    EXPECT_FALSE(folder.exists("odd,v"));
    EXPECT_FALSE(folder.exists("odd,v_lock"));
}

// Only the content counts, not the name: RCS text is known by its first word, in either case, and
// a compound file by what it holds. Anything else gives no format rather than an error.
TEST(StgArchiveConversion, ArchiveFormatsAreToldByContent)
{
    ArchiveFolder folder;
    folder.file("f.c,v", &kSmallArchive);
    folder.convert("f.c,v", "f.stg", ArchiveFormat::CompoundFile);
    // A real compound file, but without "DeltaArchive", so being a compound file is not enough.
    writeStgFile(folder.path("plain.doc"), {{"WordDocument", "text"}});
    const std::string upper = "HEAD\t1.1;";
    const std::string empty;
    // Shares its first three letters with "head", so a comparison that stops too early would take
    // it for RCS text.
    const std::string other = "heap of text";
    folder.file("upper,v", &upper);
    folder.file("empty", &empty);
    folder.file("other", &other);
    struct Case {
        const char* name;
        std::optional<ArchiveFormat> format;
    };
    for (const Case& c :
         {Case{"f.c,v", ArchiveFormat::RcsText}, Case{"upper,v", ArchiveFormat::RcsText},
          Case{"f.stg", ArchiveFormat::CompoundFile}, Case{"plain.doc", std::nullopt},
          Case{"empty", std::nullopt}, Case{"other", std::nullopt}, Case{"missing", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(archiveFormatOf(folder.file(c.name)), c.format);
    }
}

// ---- damaged files ----

// Opens bytes as a compound-file archive and rebuilds every revision: each step ends in an
// ERcs error or gives the text the undamaged archive gives.
void expectErrorOrRightTexts(const std::vector<std::uint8_t>& bytes,
                             const std::map<std::string, std::string>& expected)
{
    // Declared before the storage, which gets only a raw pointer to it, so it is destroyed after
    // the storage.
    Ref<InputStream> in(new MemoryInputStream(bytes));
    Ref<RevisionStorage> storage;
    try {
        // Only ERcs is caught, here and below: any other exception leaves the function and fails
        // the test.
        storage = openStgArchiveFile("f.stg", nullptr, kReadArchive, in.get());
    } catch (const ERcs&) {
        return;
    }
    if (!storage)
        return;
    auto archive = make<DeltaArchive>();
    try {
        storage->readArchive(archive.get());
    } catch (const ERcs&) {
        return;
    }
    const Ref<RevisionText> rt = storage->getRevisionText();
    for (Delta* delta : collectDeltas(archive->getTree())) {
        auto out = newByteArrayStream();
        // Caught for each revision separately, so one that cannot be rebuilt does not keep the
        // others from being checked.
        try {
            RcsExpand(String(), archive.get(), false)
                .buildRevision(rt.get(), testing::chainTo(*archive, delta->toString().str()).get(), delta,
                               out.get(), false);
        } catch (const ERcs&) {
            continue;
        }
        // Damage may make revisions unreadable, but must not invent them: a number the intact
        // archive lacks is a failure. Revisions that have vanished from the tree are not reported.
        const auto it = expected.find(delta->toString().str());
        ASSERT_NE(it, expected.end()) << delta->toString().str();
        EXPECT_EQ(std::string(out->bytes().begin(), out->bytes().end()), it->second)
            << delta->toString().str();
    }
}

TEST(StgArchive, DamagedFilesGiveErrorsOrTheRightTexts)
{
    ArchiveFolder folder;
    folder.file("f.c,v", &kTextsArchive);
    folder.convert("f.c,v", "f.stg", ArchiveFormat::CompoundFile);
    const std::map<std::string, std::string> expected = OpenArchive(folder.open("f.stg")).texts();
    // Makes sure there is something to compare with: against an empty map, every revision read
    // would count as unknown.
    ASSERT_EQ(expected.size(), 4u);
    const std::string file = folder.read("f.stg");
    const std::vector<std::uint8_t> whole(file.begin(), file.end());

    // Every proper prefix, from no bytes at all to one byte short of the file.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        expectErrorOrRightTexts({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)}, expected);
    }
    // A fixed seed gives the same changes on every run, so the traced number i is enough to find a
    // failing case again.
    std::mt19937 random(55);
    for (int i = 0; i < 2000; ++i) {
        SCOPED_TRACE(i);
        // Each round starts from the intact bytes, so changes do not pile up from round to round.
        std::vector<std::uint8_t> changed = whole;
        // One to four writes: a remainder of 2 gives k = 3 and so three of them. A write may hit
        // the same place twice or put back the same value; the file is then less changed or
        // intact, which the check accepts.
        for (int k = 1 + static_cast<int>(random() % 4); k > 0; --k)
            changed[random() % changed.size()] = static_cast<std::uint8_t>(random());
        expectErrorOrRightTexts(changed, expected);
        // Stops at the first failure instead of repeating much the same report for the remaining
        // rounds.
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace
} // namespace olv::rcs
