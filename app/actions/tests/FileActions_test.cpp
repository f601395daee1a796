// The file actions by kind: which files each claims and which worker it makes, the text and
// binary "parse" paths with their cache, "format" and "formatJava" into the cache folder, the
// object-file "parse" (also on damaged and huge files), and "view" with its JPEG definition.
#include "app/actions/FileActions.h"
#include "app/actions/ObjectDefinition.h"
#include "app/actions/tests/FileActionsTestSupport.h"

#include "binformats/BinformatsClasses.h"
#include "codemodel/CodeModelClasses.h"
#include "parsing/ParsingClasses.h"
#include "workspace/FileType.h"
#include "workspace/MemFileSet.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/Namespace.h"
#include "platform/runtime/ObjectBinaryFile.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Values.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

namespace olv::app {
namespace {

namespace fs = std::filesystem;
using testing::DiskTree;
using testing::logLines;
using testing::runAction;
using testing::StandInFormater;
using testing::StandInParser;
using testing::StandInReader;

using ParserMainC = StandInParser<"ParserMainC">;
using ParserIni = StandInParser<"ParserIni">;
using FormaterCpp = StandInFormater<"FormaterCpp">;
using FormaterJava = StandInFormater<"FormaterJava">;

// The JPEG reader's stand-in declares the "JpegFile" record as its first instance is made.
class ParserJpeg : public Extends<ParserJpeg, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserJpeg";
    ParserJpeg()
    {
        // The initializer of a function-local static runs once per process, so later instances do
        // not register the record again. Until the first ParserJpeg is made, this code has not
        // declared "JpegFile".
        static const bool declared = [] {
            auto record = make<ObjectFields>("JpegFile");
            record->setNamespace("Jpeg");
            // Four bytes, exactly the one dword field added below.
            record->setSize(4);
            record->addDword("marker", 0);
            record->registerTypeRecord();
            return true;
        }();
        (void)declared;
    }
};

// Makes the worker names findable in the runtime, which is how the action tables resolve them. The
// registration outlasts the test that made it, so tests that need a name to be absent must allow
// for earlier tests in the same process.
void registerWorkerStandIns()
{
    registerClass<ParserMainC>();
    registerClass<ParserIni>();
    registerClass<FormaterCpp>();
    registerClass<FormaterJava>();
    registerClass<ParserJpeg>();
    registerClass<StandInReader<"ParserGif">>();
    registerClass<StandInReader<"ParserBmp">>();
    registerClass<StandInReader<"ParserTiff">>();
    registerClass<StandInReader<"ParserPsd">>();
    registerClass<StandInReader<"ParserZip">>();
    registerClass<StandInReader<"ParserCab">>();
    registerClass<StandInReader<"ParserDbx">>();
    registerClass<StandInReader<"ParserRIFF">>();
    registerClass<StandInReader<"ViewerGif">>();
    registerClass<StandInReader<"ViewerPsd">>();
    registerClass<StandInReader<"ViewerStg">>();
    registerClass<StandInReader<"ViewerZip">>();
    registerClass<StandInReader<"ViewerCab">>();
    registerClass<StandInReader<"ViewerDbx">>();
}

class FileActionsBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        parsing::registerParsingClasses();
        codemodel::registerCodeModel();
        binformats::registerBinformatsClasses();
        registerFileActionClasses();
        registerObjectDefinitionClasses();
        registry = make<ActionRegistryImpl>(tree.dir().path("cache"));
    }
    Ref<Object> run(const char* name, Object* object) { return runAction(*registry, name, object, writer); }
    std::vector<std::string> lines() const { return logLines(*log); }

    // Declared first and therefore destroyed last: the registry's cache folder lies inside this
    // tree's temporary folder.
    DiskTree tree;
    Ref<ActionRegistryImpl> registry;
    Ref<ProjectLog> log = make<ProjectLog>();
    // Must follow log, because members are initialized in declaration order and this one takes the
    // log's pointer.
    LogWriter writer{log.get()};
};

class FileActions : public FileActionsBase {
protected:
    void SetUp() override
    {
        FileActionsBase::SetUp();
        registerWorkerStandIns();
    }
};

// Answers an empty string for a kind without a worker, so a missing table row can be compared like
// any other.
std::string workerOf(const FileActionImpl& action, int kind)
{
    ClassHelper* cls = action.getWorkerClass(kind);
    return cls ? cls->getClassName().str() : "";
}

// Every kind id against the table each action is expected to hold.
TEST_F(FileActions, KindTablesCoverEveryRow)
{
    const std::map<int, std::string> tokenizers = {{1, "LineTokenizerOlvani"},
                                                   {2, "LineTokenizerC"},
                                                   {3, "LineTokenizerCpp"},
                                                   {5, "LineTokenizerJava"},
                                                   {8, "LineTokenizerCSharp"}};
    const std::map<int, std::string> parsers = {
        {2, "ParserMainC"}, {3, "ParserMainC"}, {5, "ParserMainC"}, {8, "ParserMainC"}, {16, "ParserIni"}};
    // This table and the next are not const, because rows whose class the runtime does not know
    // are erased below.
    std::map<int, std::string> readers = {
        {6, "ParserCLASS"}, {40, "ParserJpeg"}, {41, "ParserGif"},  {42, "ParserBmp"},  {43, "ParserPng"},
        {44, "ParserTiff"}, {45, "ParserPsd"},  {46, "ParserRIFF"}, {47, "ParserRIFF"}, {51, "ParserZip"},
        {52, "ParserZip"},  {53, "ParserCab"},  {54, "ParserStg"},  {55, "ParserStg"},  {56, "ParserStg"},
        {57, "ParserStg"},  {59, "ParserGzip"}, {60, "ParserTar"},  {61, "ParserDbx"}};
    std::map<int, std::string> viewers = {
        {6, "ViewerCLASS"}, {41, "ViewerGif"},  {43, "ViewerPng"}, {45, "ViewerPsd"}, {51, "ViewerZip"},
        {52, "ViewerZip"},  {53, "ViewerCab"},  {54, "ViewerStg"}, {55, "ViewerStg"}, {56, "ViewerStg"},
        {57, "ViewerStg"},  {59, "ViewerGzip"}, {60, "ViewerTar"}, {61, "ViewerDbx"}};
    // Classes of other subsystems that exist here take their place; missing ones stay empty.
    for (auto* table : {&readers, &viewers})
        std::erase_if(*table, [](const auto& row) { return !globalRuntime().findClass(row.second); });
    const std::map<int, std::string> formatCpp = {{2, "FormaterCpp"}, {3, "FormaterCpp"}, {5, "FormaterCpp"}};
    const std::map<int, std::string> formatJava = {{2, "FormaterJava"},
                                                   {3, "FormaterJava"},
                                                   {5, "FormaterJava"},
                                                   {6, "FormaterJava"},
                                                   {64, "FormaterJava"}};

    auto tokenize = make<TokenizeAction>(registry.get());
    auto text = make<TextParseAction>(registry.get());
    auto binary = make<BinaryParseAction>(registry.get());
    auto view = make<BinaryViewAction>(registry.get());
    auto cpp = make<CppFormatAction>(registry.get(), "cache");
    auto java = make<JavaFormatAction>(registry.get(), "cache");
    // Holds plain pointers; the Refs above keep the actions alive through the loop.
    const std::pair<FileActionImpl*, const std::map<int, std::string>*> tables[] = {
        {tokenize.get(), &tokenizers}, {text.get(), &parsers},  {binary.get(), &readers},
        {view.get(), &viewers},        {cpp.get(), &formatCpp}, {java.get(), &formatJava}};
    for (const auto& [action, expected] : tables)
        for (int kind = 0; kind <= 64; ++kind) {
            // Each kind from 0 to 64 is asked, not just those with a row, so an extra claim fails
            // as well. Kind 6, for example, has no row in formatCpp and must give an empty name
            // there, while formatJava must give FormaterJava.
            SCOPED_TRACE(action->getName().str() + " kind " + std::to_string(kind));
            const auto row = expected->find(kind);
            EXPECT_EQ(workerOf(*action, kind), row == expected->end() ? "" : row->second);
        }
}

TEST_F(FileActions, TokenizeTakesEveryTextKindAndNoBinaryKind)
{
    auto tokenize = make<TokenizeAction>(registry.get());
    auto binary = make<BinaryParseAction>(registry.get());
    for (int row = 0; row < workspace::FileType::getCount(); ++row) {
        const workspace::FileType* type = workspace::FileType::get(row);
        // The file exists only as a name, so the claim is decided from the extension without any
        // content.
        auto file = make<workspace::DataFile>("file." + type->getExtension());
        ActionContext context(file.get(), nullptr);
        SCOPED_TRACE(type->getExtension().str());
        EXPECT_EQ(tokenize->canHandle(context), type->isText() ? 1 : 0);
        // The expected answer comes from the action's own worker table: canHandle and
        // getWorkerClass must agree for each file type.
        EXPECT_EQ(binary->canHandle(context), binary->getWorkerClass(type->getKind()) ? 1 : 0);
    }
    auto unknown = make<workspace::DataFile>("file.unknownext");
    ActionContext context(unknown.get(), nullptr);
    EXPECT_EQ(tokenize->canHandle(context), 0);
}

TEST_F(FileActions, ObjectFileParseClaimsKinds0_63And64Only)
{
    auto action = make<ObjectFileParseAction>(registry.get());
    // Unknown and missing extensions are claimed together with .src and .olvproj, since such a
    // file may turn out to hold an archive. The Java, PNG and EXE names must be left alone.
    const std::pair<const char*, int> cases[] = {{"a.src", 1}, {"a.olvproj", 1}, {"a.unknownext", 1},
                                                 {"noext", 1}, {"a.java", 0},    {"a.png", 0},
                                                 {"a.exe", 0}};
    for (const auto& [name, claimed] : cases) {
        auto file = make<workspace::DataFile>(name);
        ActionContext context(file.get(), nullptr);
        EXPECT_EQ(action->canHandle(context), claimed) << name;
    }
}

TEST_F(FileActions, TextKindWithoutParserIsTokenizedButNotParsed)
{
    registry->registerAction(make<TokenizeAction>(registry.get()).get());
    registry->registerAction(make<TextParseAction>(registry.get()).get());
    workspace::DataFile* file = tree.add("notes.txt", "plain words\n");
    // Neither registered action answers "parse" for a .txt file, so the result is null and not
    // even a run line reaches the log.
    EXPECT_FALSE(run("parse", file));
    EXPECT_TRUE(lines().empty());
}

TEST_F(FileActions, JavaParsedOnceWhileUnchangedAndAgainAfterTouch)
{
    registry->registerAction(make<TokenizeAction>(registry.get()).get());
    registry->registerAction(make<TextParseAction>(registry.get()).get());
    workspace::DataFile* file = tree.add("A.java", "class A { int x; }\n");
    // The counter is static and shared by all tests in the process, so it has to be reset before
    // counting.
    ParserMainC::runs = 0;

    const Ref<Object> first = run("parse", file);
    ASSERT_TRUE(first);
    // Compares the beginning only, because the token count at the end is not what this test fixes.
    EXPECT_EQ(first->toString().str().rfind("ParserMainC A.java ", 0), 0u) << first->toString().str();
    // The cached object itself must come back. The counter stays at 1, and the log below holds one
    // run, with the tokenizer's line indented under the parse that asked for it.
    EXPECT_EQ(run("parse", file), first);
    EXPECT_EQ(ParserMainC::runs, 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"parse A.java (ms)", "  tokenize A.java (ms)"}));

    // Moves the modification time one hour back. An older time must also invalidate the cache, and
    // the large step keeps the test independent of the file system's time resolution.
    fs::last_write_time(tree.dir().path("ws/A.java").str(),
                        fs::last_write_time(tree.dir().path("ws/A.java").str()) - std::chrono::hours(1));
    // The new result would print the same text as the first, so this comparison rests on object
    // identity.
    EXPECT_NE(run("parse", file), first);
    EXPECT_EQ(ParserMainC::runs, 2);
    EXPECT_EQ(lines().size(), 4u) << "tokenized and parsed again";
}

TEST_F(FileActions, BinaryParseHandsTheBytesToTheKindsReader)
{
    registry->registerAction(make<BinaryParseAction>(registry.get()).get());
    workspace::DataFile* file = tree.add("pic.gif", "GIF89a");
    const Ref<Object> result = run("parse", file);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->toString(), "ParserGif pic.gif 6");
}

class FormatActions : public FileActions {
protected:
    void SetUp() override
    {
        FileActions::SetUp();
        // These switches are static and keep whatever an earlier test set, so each test starts by
        // restoring them.
        FormaterJava::answer = FormaterCpp::answer = true;
        FormaterJava::fail = FormaterCpp::fail = false;
        // The lambda reads the parsed member when it is called, so a test can change the model
        // after SetUp has run.
        parse = make<testing::TestAction>(
            "parse", [this](ActionContext&) { return parsed; }, true);
        registry->registerAction(parse.get());
        registry->registerAction(make<CppFormatAction>(registry.get(), registry->getCacheFolder()).get());
        registry->registerAction(make<JavaFormatAction>(registry.get(), registry->getCacheFolder()).get());
        file = tree.add("A.java", "class A {}\n");
    }
    // The extension is added to the full file name, giving A.java.cpp and A.java.java, so the two
    // formats of one source do not overwrite each other.
    String output(const char* extension) const { return tree.dir().path("cache/format/A.java") + extension; }
    // Dereferences the result, so it suits only actions that answer an object; the throwing case
    // has to use run() and check for null.
    std::string answerOf(const char* action) { return run(action, file)->toString().str(); }

    Ref<testing::TestAction> parse;
    Ref<Object> parsed = make<ObjectString>("model of A");
    workspace::DataFile* file = nullptr;
};

TEST_F(FormatActions, BothFormatsGiveTwoFilesAndCleanRemovesBoth)
{
    // "0" is the answer for success and "1" for failure, as in a process exit code.
    EXPECT_EQ(answerOf("format"), "0");
    EXPECT_EQ(answerOf("formatJava"), "0");
    EXPECT_EQ(tree.dir().read("cache/format/A.java.cpp"), "FormaterCpp: model of A\n");
    EXPECT_EQ(tree.dir().read("cache/format/A.java.java"), "FormaterJava: model of A\n");
    // One "clean" on the source file must remove the outputs of both actions.
    run("clean", file);
    EXPECT_FALSE(fs::exists(output(".cpp").str()));
    EXPECT_FALSE(fs::exists(output(".java").str()));
}

TEST_F(FormatActions, RefusingFormatterLeavesNoFileAndLogsTheFailure)
{
    FormaterJava::answer = false;
    EXPECT_EQ(answerOf("formatJava"), "1");
    EXPECT_FALSE(fs::exists(output(".java").str()));
    EXPECT_EQ(lines(), (std::vector<std::string>{"formatJava A.java (ms)", "  parse A.java (ms)",
                                                 "  Error : Action [formatJava] on file [A.java] failed"}));
}

TEST_F(FormatActions, ThrowingFormatterLeavesNoFileAndTheRegistryLogsIt)
{
    FormaterCpp::fail = true;
    // An exception gives a null result, unlike a refusal, which answers "1".
    EXPECT_FALSE(run("format", file));
    EXPECT_FALSE(fs::exists(output(".cpp").str()));
    ASSERT_EQ(lines().size(), 3u);
    // The first two lines are the "format" run and its nested "parse"; the third must carry the
    // exception's text.
    EXPECT_NE(lines()[2].find("formatter broke"), std::string::npos) << lines()[2];
}

TEST_F(FormatActions, NothingParsedAnswersOneAndWritesNothing)
{
    parsed = nullptr;
    EXPECT_EQ(answerOf("format"), "1");
    EXPECT_FALSE(fs::exists(output(".cpp").str()));
}

class ObjectFileParse : public FileActions {
protected:
    void SetUp() override
    {
        FileActions::SetUp();
        registry->registerAction(make<ObjectFileParseAction>(registry.get()).get());
        // Shares the name "parse" with the action under test and is registered after it. An answer
        // of "next" therefore shows that the first action found nothing and the registry went on.
        next = make<testing::TestAction>("parse", [](ActionContext&) { return make<ObjectString>("next"); });
        registry->registerAction(next.get());
    }
    static std::vector<std::uint8_t> savedObject()
    {
        auto list = make<VectorObject>();
        list->add(make<ObjectString>("first"));
        list->add(make<ObjectPropInt>("count", 7));
        // Adds the first element a second time, so the archive has to preserve a shared reference
        // as well as values.
        list->add(list->get(0));
        Archive archive("saved");
        archive.writeObject(list.get());
        return archive.takeBytes();
    }
    Ref<testing::TestAction> next;
};

TEST_F(ObjectFileParse, ReadsASavedObjectBack)
{
    workspace::DataFile* file = tree.addBytes("saved.data", savedObject());
    const Ref<VectorObject> read = ref_cast<VectorObject>(run("parse", file));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 3);
    // Entries 0 and 2 must be one object again, not two equal copies.
    EXPECT_EQ(read->get(0), read->get(2));
    EXPECT_EQ(next->calls, 0);
}

// A file of an unknown kind is only probed: one that is not an archive passes on silently. A
// workspace file that is not one, and an archive that fails to read, are one line under the
// run each time; either way the next "parse" runs and nothing is cached.
TEST_F(ObjectFileParse, OnlyAFileOfTheKindThatFailsToReadIsLogged)
{
    std::vector<std::uint8_t> damaged = savedObject();
    // The front half keeps the archive's opening bytes, so the file is recognized as an archive
    // and then fails while being read.
    damaged.resize(damaged.size() / 2);
    const std::vector<std::uint8_t> text{'n', 'o', 't', ' ', 'a', 'n', ' ',
                                         'a', 'r', 'c', 'h', 'i', 'v', 'e'};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool logged;
    } cases[] = {
        {"readme.unknownext", text, false}, {"NOEXTENSION", text, false},
        {"payroll.cob,v", text, false},     {"tiny.unknownext", {'x'}, false},
        {"empty.unknownext", {}, false},    {"broken.unknownext", damaged, true},
        {"work.src", text, true},           {"cut.olvproj", damaged, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log = make<ProjectLog>();
        // The fixture's writer still points to the previous log and must be redirected to the new
        // one.
        writer.setLog(log.get());
        workspace::DataFile* file = tree.addBytes(c.name, c.bytes);
        EXPECT_EQ(run("parse", file)->toString(), "next");
        // The second run must end the same way; the log lines below show that the probe was
        // repeated.
        EXPECT_EQ(run("parse", file)->toString(), "next");
        const std::vector<std::string> shown = lines();
        // Each run logs the object-file attempt, a failure line where one is due, and the next
        // action. Two runs thus give 4 or 6 lines, and shown[perRun] is where the second run
        // starts.
        const std::size_t perRun = c.logged ? 3 : 2;
        ASSERT_EQ(shown.size(), 2 * perRun) << ::testing::PrintToString(shown);
        EXPECT_EQ(shown[0], "parse " + std::string(c.name) + " (ms)");
        EXPECT_EQ(shown[perRun], shown[0]) << "a miss is not cached";
        for (const std::string& line : shown)
            if (!c.logged)
                EXPECT_EQ(line.find("archive"), std::string::npos) << line;
        if (c.logged) {
            EXPECT_NE(shown[1].find(c.name), std::string::npos) << shown[1];
            EXPECT_EQ(shown[1], shown[perRun + 1]);
        }
    }
}

TEST_F(ObjectFileParse, EveryTruncationAndByteChangeFailsCleanly)
{
    const std::vector<std::uint8_t> good = savedObject();
    auto check = [&](const std::vector<std::uint8_t>& bytes) {
        workspace::DataFile* file = tree.addBytes("damaged.unknownext", bytes);
        // All rounds reuse one file name, so whatever an earlier round cached is dropped before
        // the new bytes are parsed.
        run("clean", file);
        // A log of its own for each round keeps the line count below independent of the rounds
        // before it.
        auto own = make<ProjectLog>();
        LogWriter ownWriter(own.get());
        const Ref<Object> result = runAction(*registry, "parse", file, ownWriter);
        // Any object will do here, since a changed byte may still leave a readable archive. The
        // line count is checked only when the next action answered.
        ASSERT_TRUE(result);
        // The run, its failure line and the next run; bytes that no longer start like an
        // archive (cut inside its header, or a changed magic) pass on without a failure line.
        if (result->toString() == "next") {
            EXPECT_EQ(logLines(*own).size(), Archive::hasMagic(bytes) ? 3u : 2u);
        }
    };
    // Runs from the empty file up to one byte short of the whole; the complete archive is left out
    // because it would read normally.
    for (std::size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        check({good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)});
    }
    // The fixed seed gives the same 400 variants in each run, so a failing round can be repeated.
    std::mt19937 random(21);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> bytes = good;
        // One, two or three changes in turn: round 0 makes one, round 1 two, round 2 three, and
        // round 3 one again.
        for (int changes = 1 + round % 3; changes > 0; --changes)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        SCOPED_TRACE(round);
        check(bytes);
    }
}

long maxResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux this is the peak resident size in kilobytes. It never falls, so the difference
    // between two calls is the growth of the peak.
    return usage.ru_maxrss;
}

// A workspace file, so that the refusal is a log line to find.
TEST_F(ObjectFileParse, HugeSparseFileIsRefusedAfterItsFirstBytes)
{
    const String path = tree.dir().path("ws/huge.src");
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length to 4 GiB (4 << 30 = 4294967296) without writing data, so a file system with
    // sparse files needs hardly any space. The 64-bit operand is needed because the value does not
    // fit in a 32-bit int.
    ASSERT_EQ(::ftruncate(fd, std::int64_t(4) << 30), 0);
    ::close(fd);
    workspace::DataFile* file = tree.root()->getOrCreateDataFile("huge.src").get();
    const long before = maxResidentKb();
    EXPECT_EQ(run("parse", file)->toString(), "next");
    // The limit is 64 MiB, far below the file's 4 GiB, so loading the content into memory before
    // refusing it would exceed it.
    EXPECT_LT(maxResidentKb() - before, 64 * 1024) << "kilobytes grown";
    EXPECT_NE(lines()[1].find("not an object archive"), std::string::npos);
}

class ObjectDefinitions : public FileActionsBase {};

TEST_F(ObjectDefinitions, UnknownViewerClassAddsNothing)
{
    if (globalRuntime().findClass("ViewerGif"))
        GTEST_SKIP() << "needs a process where the stand-ins are not registered yet";
    // A row whose class the runtime does not know is skipped; the other rows still work.
    registerClass<StandInReader<"ViewerPsd">>();
    auto view = make<BinaryViewAction>(registry.get());
    // Kind 41 names ViewerGif, which is unknown here, and kind 45 names ViewerPsd, which was
    // registered just before the action was made.
    EXPECT_EQ(workerOf(*view, 41), "");
    EXPECT_EQ(workerOf(*view, 45), "ViewerPsd");
}

TEST_F(ObjectDefinitions, JpegViewedThroughItsRecordWithSwapOn)
{
    registerWorkerStandIns(); // ParserJpeg declares "JpegFile" when the action makes one
    registry->registerAction(make<BinaryViewAction>(registry.get()).get());
    // Six bytes, of which the record covers the first four.
    workspace::DataFile* jpeg = tree.addBytes("photo.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10});
    const Ref<ObjectBinaryFile> shown = ref_cast<ObjectBinaryFile>(run("view", jpeg));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->toString(), "photo.jpg");
    EXPECT_TRUE(shown->isSwapped());
    ASSERT_EQ(shown->size(), 1);
    const auto* marker = dynamic_cast<ObjectPropValue*>(shown->get(0));
    ASSERT_NE(marker, nullptr);
    // With swapping on, the bytes FF D8 FF E0 read as 0xFFD8FFE0; read as a little-endian dword
    // without it they would give 0xE0FFD8FF.
    EXPECT_EQ(marker->getValue(), 0xFFD8FFE0);

    workspace::DataFile* gif = tree.add("anim.gif", "GIF89a..");
    // Other kinds still go to their viewer class in the same action; the 8 is the length of
    // "GIF89a..".
    EXPECT_EQ(run("view", gif)->toString(), "ViewerGif anim.gif 8");
}

TEST_F(ObjectDefinitions, RecordDeclaredAfterConstructionIsFoundAtTheFirstJpeg)
{
    auto view = make<BinaryViewAction>(registry.get()); // no "ParserJpeg" yet
    registerWorkerStandIns();
    auto jpeg = make<workspace::DataFile>("late.jpeg");
    ActionContext context(jpeg.get(), nullptr);
    EXPECT_EQ(view->canHandle(context), 1);
}

TEST_F(ObjectDefinitions, WithoutJpegReaderJpegIsNotClaimed)
{
    // Names no test registers: the JPEG reader of another test in this process does not count.
    auto view = make<BinaryViewAction>(registry.get(), JpegRecordNames{"NoJpegReader", "NoJpeg", "JpegFile"});
    auto jpeg = make<workspace::DataFile>("photo.jpg");
    ActionContext context(jpeg.get(), nullptr);
    EXPECT_EQ(view->canHandle(context), 0);
}

TEST_F(ObjectDefinitions, DefinitionSavesItsFields)
{
    auto record = make<ObjectFields>("Probe");
    // Kind 40 is the JPEG row of the reader table above.
    auto definition = make<ObjectDefinition>(40, record.get(), true);
    const ObjectFields& fields = ObjectDefinition::staticClass().getFields();
    // Names and order are pinned through the class's field description, so renaming, adding or
    // moving a field fails here.
    ASSERT_EQ(fields.getFieldCount(), 3);
    EXPECT_EQ(fields.getFieldName(0), "m_type");
    EXPECT_EQ(fields.getFieldName(1), "m_fields");
    EXPECT_TRUE(fields.getField(1)->getFlags() & kFieldWeak);
    EXPECT_EQ(fields.getFieldName(2), "m_swap");
    EXPECT_EQ(definition->m_fields.get(), record.get());
}

TEST_F(FileActions, NotepadOffersOnlyExistingDiskFiles)
{
    auto notepad = make<NotepadAction>(registry.get());
    workspace::DataFile* onDisk = tree.add("A.java", "x");
    auto memory = make<workspace::MemDataFile>("B.java");
    // Nothing is written under this name: the tree answers a node even where the disk has no file.
    auto gone = tree.root()->getOrCreateDataFile("missing.java");
    // A node alone is not enough for the offer. The written file gets 1, while the memory file and
    // the node without a file get 0.
    for (const auto& [file, offered] :
         {std::pair<workspace::DataFile*, int>{onDisk, 1}, {memory.get(), 0}, {gone.get(), 0}}) {
        ActionContext context(file, nullptr);
        EXPECT_EQ(notepad->canHandle(context), offered) << file->getFileName().str();
    }
}

} // namespace
} // namespace olv::app
