// The mailbox readers on mailboxes the test writer makes: the messages and file set of
// ParserDbx (every tree node followed, chains followed block by block, damaged information
// kept as an empty file), the decoding of indexed information, the record view of ViewerDbx
// and the message streams.
#include "archives/tests/DbxTestSupport.h"

#include <gmock/gmock.h>

namespace olv::archives {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds mailboxes in memory from a DbxSpec, opens them through parseDbx or viewDbx, and checks
// the result against that same spec. Some tests first overwrite bytes of the written fixture, at
// offsets the fixture reports, to see what one damaged field changes. The decoding tests skip the
// mailbox and hand a small buffer straight to decodeDbxIndexedInfo. ArchivesTest registers the
// classes in SetUp, which has to happen before a reader creates its objects by name.
class DbxTest : public ArchivesTest {
protected:
    // Lives as long as the fixture object, and GoogleTest makes a new one for each test, so lines
    // from an earlier test cannot leak into a check for an empty log.
    LogCapture log;
};
// These three add nothing to the base; they give the tests separate suite names, so that one group
// can be run by filter.
class DbxParser : public DbxTest {};
class DbxViewer : public DbxTest {};
class DbxStreams : public DbxTest {};

// The expected side of the comparisons with messageTexts. Both lists are in number order, so one
// equality covers the count, the contents and the numbering.
std::vector<std::string> specTexts(const DbxSpec& spec)
{
    std::vector<std::string> texts;
    for (const DbxSpecMessage& m : spec.messages)
        texts.push_back(m.text);
    return texts;
}

// Both readers answer null instead of throwing, for no data, for data shorter than the four-byte
// signature, and for a complete mailbox whose signature is wrong.
TEST_F(DbxParser, DataWithoutTheSignatureOpensAsNothing)
{
    DbxFileBytes wrong = writeDbxFixture(dbxSampleSpec(1)).bytes;
    // Flipping one bit guarantees a different byte, while the rest of the mailbox stays valid, so
    // only the signature can be the cause of the refusal.
    wrong[0] ^= 1;
    for (const DbxFileBytes& bytes : {DbxFileBytes{}, DbxFileBytes{0xCF, 0xAD, 0x12}, wrong}) {
        EXPECT_EQ(parseDbx(bytes), nullptr);
        EXPECT_EQ(viewDbx(bytes), nullptr);
    }
}

// The numbers run on from one tree to the next, and an empty tree between them uses none: the
// sizes 2, 0, 3 give 0 and 1, then 2, 3 and 4.
TEST_F(DbxParser, MessagesOfTreesOneAndThreeAreNumberedAcross)
{
    DbxSpec spec = dbxSampleSpec(5);
    spec.treeSizes = {2, 0, 3};
    Ref<ObjectDbx> mailbox = parseDbx(writeDbxFixture(spec).bytes);
    ASSERT_TRUE(mailbox);
    RootDbxFileSet* root = mailbox->getRootFileSet();
    EXPECT_EQ(root->getDirName(), "Outlook Express");
    EXPECT_EQ(root->getFileCount(), 5);
    EXPECT_EQ(messageTexts(*mailbox), specTexts(spec));
    // Number 3 is the second message of the last tree, so a count restarted per tree would not
    // find it.
    EXPECT_EQ(mailbox->getMessage(3)->getSubject(), "Message 3");
    EXPECT_TRUE(log.lines.empty());
}

// More messages than one node holds: the child nodes of every node and entry are followed
// in tree order, however deep.
TEST_F(DbxParser, EveryNodeOfATreeIsRead)
{
    // With 51 entries to a node, 200 messages need child nodes. With 3, a node has up to 4
    // children, so three levels hold at most 3 + 12 + 48 = 63 and the walk must go deeper.
    for (const int fanout : {51, 3}) {
        SCOPED_TRACE(fanout);
        DbxSpec spec = dbxSampleSpec(200);
        spec.fanout = fanout;
        const DbxFixture fixture = writeDbxFixture(spec);
        // Without child nodes in the fixture the test would pass and prove nothing about following
        // them.
        ASSERT_GT(fixture.nodes.size(), 1u);
        Ref<ObjectDbx> mailbox = parseDbx(fixture.bytes);
        ASSERT_TRUE(mailbox);
        EXPECT_EQ(mailbox->getRootFileSet()->getFileCount(), 200);
        EXPECT_EQ(messageTexts(*mailbox), specTexts(spec));
    }
    EXPECT_TRUE(log.lines.empty());
}

// A message stored in pieces scattered over the file reads in chain order.
TEST_F(DbxParser, FragmentedMessagesFollowTheirChain)
{
    DbxSpec spec = dbxSampleSpec(6, 2);
    // Lengthened so that the chain has several links; the check on the block count below depends
    // on it.
    spec.messages[1].text = dbxSampleMessage(1, 60);
    ASSERT_TRUE(spec.messages[1].fragmented);
    const DbxFixture fixture = writeDbxFixture(spec);
    ASSERT_GT(fixture.blocks[1].size(), 2u);
    Ref<ObjectDbx> mailbox = parseDbx(fixture.bytes);
    EXPECT_EQ(messageTexts(*mailbox), specTexts(spec));
}

// An empty message still has its entry in the file set, so lookup by name succeeds. Its size is 0,
// exists() is false, and opening it gives a stream that is at its end at once.
TEST_F(DbxParser, AMessageWithoutBlocksIsEmptyAndDoesNotExist)
{
    DbxSpec spec = dbxSampleSpec(2);
    spec.messages[0].text.clear();
    Ref<ObjectDbx> mailbox = parseDbx(writeDbxFixture(spec).bytes);
    workspace::DataFile* file = messageFile(*mailbox, 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getSize(), 0);
    EXPECT_FALSE(file->exists());
    EXPECT_EQ(file->openInputStream()->read(), -1);
    EXPECT_TRUE(messageFile(*mailbox, 1)->exists());
}

TEST_F(DbxParser, MessageFilesAnswerAsReadOnlyFiles)
{
    const DbxSpec spec = dbxSampleSpec(2);
    Ref<ObjectDbx> mailbox = parseDbx(writeDbxFixture(spec).bytes);
    workspace::DataFile* file = messageFile(*mailbox, 1);
    EXPECT_TRUE(file->isReadOnly());
    // The size counts the bytes of the text, not the space of the blocks that hold it.
    EXPECT_EQ(file->getSize(), static_cast<int>(spec.messages[1].text.size()));
    Ref<IFileInfo> info = file->getFileInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->getFileName(), "e-mail1.mail");
    EXPECT_EQ(info->getSize(), static_cast<std::int64_t>(spec.messages[1].text.size()));
    EXPECT_EQ(info->getAttributes(), 1);
    EXPECT_FALSE(info->isDirectory());
    EXPECT_EQ(file->getTypeCode(), workspace::FileKind::Mail);
}

TEST_F(DbxParser, EveryChangeFailsWithReadOnly)
{
    Ref<ObjectDbx> mailbox = parseDbx(writeDbxFixture(dbxSampleSpec(2)).bytes);
    RootDbxFileSet* root = mailbox->getRootFileSet();
    workspace::DataFile* file = messageFile(*mailbox, 0);
    const Ref<workspace::IFileSetActions> type = root->getFileSetActions();
    // The lambdas capture the locals by reference, so they must run while mailbox, file and type
    // are in scope. The first four go through the file, the others through the file set's actions.
    const std::vector<std::function<void()>> changes = {
        [&] { file->rename("other.mail"); },
        [&] { file->deleteFile(); },
        [&] { file->openOutputStream(); },
        [&] { file->makeWritable(); },
        [&] { type->createDataFile("new.mail", root); },
        [&] { type->createFileSet("sub", root); },
        [&] { type->createDirectory(root); },
        [&] { type->renameFileSet(root, "Other"); },
        [&] { type->moveDataFile(root, file); },
        [&] { type->copyDataFile(root, file); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        try {
            changes[i]();
            // Reached only when the change returned normally. The failure is not fatal, so the
            // remaining changes are still tried, and the trace gives the index of the one that got
            // through.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getMessage(), "Read Only");
        }
    }
    // A refused change must also leave nothing half done: both files are still there, and message
    // 0 is still found under its old name.
    EXPECT_EQ(root->getFileCount(), 2);
    EXPECT_TRUE(messageFile(*mailbox, 0));
}

// Information whose marker is wrong leaves its message empty, and the numbers as the walk gave them.
TEST_F(DbxParser, DamagedInformationKeepsItsNumber)
{
    const DbxSpec spec = dbxSampleSpec(3);
    DbxFixture fixture = writeDbxFixture(spec);
    // The first dword of a record must equal the record's own offset, as infoRecord below also
    // writes it. Storing 4 breaks that for message 1 alone.
    dbxfixture::put32(fixture.bytes, fixture.infos[1], 4);
    Ref<ObjectDbx> mailbox = parseDbx(fixture.bytes);
    ASSERT_EQ(mailbox->getRootFileSet()->getFileCount(), 3);
    EXPECT_EQ(messageFile(*mailbox, 1)->getSize(), 0);
    // Had the damaged record been dropped, this text would have moved up to number 1.
    EXPECT_EQ(readMessage(messageFile(*mailbox, 2)), spec.messages[2].text);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], HasSubstr("message 1: indexed information at 0x"));
}

// Indexed information made entry by entry at offset 16 of a small buffer.
struct InfoCase {
    const char* name;
    // Low byte: the field index in bits 0 to 6, and 0x80 when the upper three bytes are the value
    // itself. Without 0x80 they are an offset into the data area, so 8 | 2 << 8 reads field 8 from
    // the area's third byte.
    std::vector<std::uint32_t> entries;
    // The bytes that follow the entries, where values too large for an entry are kept.
    std::vector<std::uint8_t> area;
    // The index of the field whose text is compared; for skipped entries it is a field that must
    // have stayed empty.
    int field;
    std::string expected;
};

// The body length is a parameter of its own, so that a test can announce a length that does not
// match the buffer.
DbxFileBytes infoRecord(const InfoCase& c, std::uint32_t bodyLength)
{
    // 16 bytes of lead, a 12-byte record header, the entries, then the area: one entry and five
    // area bytes make 16 + 12 + 4 + 5 = 37. The lead keeps the record off offset 0, where a
    // decoder that ignored the offset would still succeed.
    DbxFileBytes b(16 + 12 + 4 * c.entries.size() + c.area.size());
    // The marker, equal to the offset at which the record stands.
    dbxfixture::put32(b, 16, 16);
    dbxfixture::put32(b, 20, bodyLength);
    // The entry count is a single byte, 10 bytes into the record.
    b[26] = static_cast<std::uint8_t>(c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i)
        dbxfixture::put32(b, 28 + 4 * i, c.entries[i]);
    // Entry offsets count from here, just behind the last entry, so the area moves by 4 with each
    // entry added.
    std::copy(c.area.begin(), c.area.end(), b.begin() + 28 + 4 * c.entries.size());
    return b;
}

TEST_F(DbxParser, IndexedInformationDecodesEachKindOfEntry)
{
    // Values are little-endian: 0x636261 is stored as 61 62 63 and reads "abc", while 0x6162 is
    // stored as 62 61 00 and reads "ba". In the last case a dword at offset 2 needs four bytes and
    // the area has two left, so the field keeps its 0.
    const std::vector<InfoCase> cases = {
        {"direct text of three characters", {0x80 | 8 | 0x636261u << 8}, {}, 8, "abc"},
        {"direct text ends at its zero", {0x80 | 8 | 0x6162u << 8}, {}, 8, "ba"},
        {"text in the data area", {8 | 2u << 8}, {'x', 'x', 'h', 'i', 0}, 8, "hi"},
        {"text without its zero stops at the record's end", {8}, {'a', 'b', 'c'}, 8, "abc"},
        {"direct dword", {0x80 | 4 | 0x123456u << 8}, {}, 4, "1193046"},
        {"dword in the data area", {4}, {0x10, 0x27, 0, 0}, 4, "10000"},
        {"qword in the data area", {2}, {1, 0, 0, 0, 1, 0, 0, 0}, 2, "4294967297"},
        {"direct qword", {0x80 | 18 | 7u << 8}, {}, 18, "7"},
        {"a later entry overwrites", {0x80 | 1 | 1u << 8, 0x80 | 1 | 2u << 8}, {}, 1, "2"},
        {"index 30 and more are skipped", {0x80 | 30 | 0x41u << 8, 0x80 | 0x7F | 1u << 8}, {}, 29, ""},
        {"the object field is skipped", {0x80 | 28 | 1u << 8}, {}, 28, ""},
        {"a dword past the record's end is left out", {4 | 2u << 8}, {1, 2, 3, 4}, 4, "0"},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DbxFileBytes bytes =
            infoRecord(c, static_cast<std::uint32_t>(4 * c.entries.size() + c.area.size()));
        // A new object per case, so that a field left unset shows its default and not the value of
        // the case before.
        auto info = make<DbxMessageInfo>();
        std::vector<std::string> lines;
        // Skipped and out-of-range entries do not make decoding fail; the result stays true and
        // only the field is left alone.
        EXPECT_TRUE(
            decodeDbxIndexedInfo(bytes, 16, *info, [&](const String& l) { lines.push_back(l.str()); }));
        EXPECT_EQ(info->getFieldText(c.field).str(), c.expected);
    }
}

TEST_F(DbxParser, EntriesAreBoundedByTheBodyLength)
{
    // 255 entries announced in a record whose body holds none.
    const InfoCase c{"", {0x80 | 8 | 0x41u << 8}, {}, 8, ""};
    // The buffer does hold the entry for "A", but a body length of 0 puts it outside the record,
    // so it must not be decoded although reading it would be possible.
    DbxFileBytes bytes = infoRecord(c, 0);
    bytes[26] = 255;
    auto info = make<DbxMessageInfo>();
    std::vector<std::string> lines;
    // Too large a count is reported in one line and is no failure: the result is still true.
    EXPECT_TRUE(decodeDbxIndexedInfo(bytes, 16, *info, [&](const String& l) { lines.push_back(l.str()); }));
    EXPECT_EQ(info->getFieldText(8), "");
    EXPECT_THAT(lines, ElementsAre(HasSubstr("255 entries do not fit")));
}

// The decoder addresses fields by index, so the order of declaration is part of the format.
// Inserting or moving a field would send decoded values to the wrong one; 8 has to stay the
// subject, for example.
TEST_F(DbxParser, DeclaresThirtyFieldsInIndexOrder)
{
    const auto& fields = DbxMessageInfo::staticClass().getAllFields();
    std::vector<std::string> names;
    for (const ClassFieldInfo* f : fields)
        names.push_back(f->getName().str());
    ASSERT_EQ(names.size(), 30u);
    EXPECT_EQ(names[0], "index");
    EXPECT_EQ(names[4], "message");
    EXPECT_EQ(names[8], "subject");
    EXPECT_EQ(names[28], "message_text_structure");
    EXPECT_EQ(names[29], "hotmail_message_id");
}

TEST_F(DbxViewer, ShowsHeaderFolderInformationTreesAndBlocks)
{
    DbxSpec spec = dbxSampleSpec(2);
    spec.messages[0].text = std::string(1000, 'a');
    spec.messages[1].text = std::string(512, 'b');
    Ref<ObjectByteArray> root = viewDbx(writeDbxFixture(spec).bytes);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getName(), "t.dbx");
    // at(0) throws when no child has the caption, so a missing node fails the test instead of
    // reading past an empty vector.
    auto* header = dynamic_cast<ObjectVector*>(childrenNamed(root.get(), "FileHeader").at(0));
    ASSERT_TRUE(header);
    EXPECT_THAT(propertyOf(header, "signature"), ::testing::StartsWith("0xfe12adcf"));
    auto* unknown = dynamic_cast<ObjectBinaryVector*>(childrenNamed(header, "Unknown").at(0));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->getLength(), 8764u);

    auto* info = dynamic_cast<ObjectVector*>(childrenNamed(root.get(), "FileInfo").at(0));
    ASSERT_TRUE(info);
    EXPECT_EQ(propertyOf(info, "Registry Key"), "Software\\Microsoft\\Outlook Express\\5.0");
    EXPECT_EQ(propertyOf(info, "Folder Name"), "Inbox");

    const std::vector<Object*> trees = childrenNamed(root.get(), "Tree");
    ASSERT_EQ(trees.size(), 1u);
    // The tree's first child is its root node, and the messages are looked up beneath that.
    auto* node = dynamic_cast<ObjectVector*>(static_cast<VectorObject*>(trees[0])->get(0));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getName(), "TreeNode");
    const std::vector<Object*> messages = childrenNamed(node, "Message Info");
    ASSERT_EQ(messages.size(), 2u);

    auto* first = static_cast<VectorObject*>(messages[0]);
    EXPECT_EQ(childrenNamed(first, "IndexedInfo").size(), 1u);
    auto* fields = dynamic_cast<ObjectDataObject*>(childrenNamed(first, "DbxMessageInfo").at(0));
    ASSERT_TRUE(fields);
    EXPECT_EQ(propertyOf(fields->getProperties().get(), "subject"), "Message 0");
    // 1,000 bytes: a full block, then 488 bytes and a "Rest" of 24.
    auto* body = static_cast<VectorObject*>(childrenNamed(first, "Message Body").at(0));
    const std::vector<Object*> blocks = childrenNamed(body, "MessageBlock");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(childrenNamed(static_cast<VectorObject*>(blocks[0]), "Rest").empty());
    auto* rest =
        dynamic_cast<ObjectBinaryVector*>(childrenNamed(static_cast<VectorObject*>(blocks[1]), "Rest").at(0));
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->getLength(), 24u);
    // A last block of 512 bytes has no rest.
    auto* second = static_cast<VectorObject*>(
        childrenNamed(static_cast<VectorObject*>(messages[1]), "Message Body").at(0));
    const std::vector<Object*> full = childrenNamed(second, "MessageBlock");
    ASSERT_EQ(full.size(), 1u);
    EXPECT_TRUE(childrenNamed(static_cast<VectorObject*>(full[0]), "Rest").empty());
}

// The header is shown whatever the class id, so the root is not null; only the folder information
// depends on it.
TEST_F(DbxViewer, FolderInformationOnlyForAMailboxOfMessages)
{
    DbxSpec spec = dbxSampleSpec(1);
    spec.messagesClassId = false;
    Ref<ObjectByteArray> root = viewDbx(writeDbxFixture(spec).bytes);
    ASSERT_TRUE(root);
    EXPECT_TRUE(childrenNamed(root.get(), "FileInfo").empty());
    EXPECT_EQ(childrenNamed(root.get(), "FileHeader").size(), 1u);
}

TEST_F(DbxViewer, ShowsATreeForEachTreeWithRootAndCount)
{
    DbxSpec spec = dbxSampleSpec(5);
    spec.treeSizes = {2, 0, 3};
    DbxFixture fixture = writeDbxFixture(spec);
    // Three trees are specified, but the empty one gets no node. The view is a temporary that
    // lives to the end of the statement, so only the count may be kept, not the pointers.
    EXPECT_EQ(childrenNamed(viewDbx(fixture.bytes).get(), "Tree").size(), 2u);
    // A root without a count is not read.
    dbxfixture::put32(fixture.bytes, 204, 0);
    EXPECT_EQ(childrenNamed(viewDbx(fixture.bytes).get(), "Tree").size(), 1u);
}

TEST_F(DbxViewer, ANodeWithoutEntriesShowsNoMessages)
{
    DbxFixture fixture = writeDbxFixture(dbxSampleSpec(3));
    // Clears the entry count of the root node, a single byte, and leaves the entries themselves in
    // place.
    fixture.bytes[fixture.roots[0] + 17] = 0;
    Ref<ObjectByteArray> root = viewDbx(fixture.bytes);
    auto* tree = static_cast<VectorObject*>(childrenNamed(root.get(), "Tree").at(0));
    auto* node = static_cast<VectorObject*>(tree->get(0));
    EXPECT_TRUE(childrenNamed(node, "Message Info").empty());
    // The parser goes by the same count: the mailbox still opens, with no files.
    EXPECT_EQ(parseDbx(fixture.bytes)->getRootFileSet()->getFileCount(), 0);
}

TEST_F(DbxViewer, ChildNodesShowUnderTheirParent)
{
    DbxSpec spec = dbxSampleSpec(10);
    spec.fanout = 3;
    Ref<ObjectByteArray> root = viewDbx(writeDbxFixture(spec).bytes);
    auto* tree = static_cast<VectorObject*>(childrenNamed(root.get(), "Tree").at(0));
    ASSERT_EQ(tree->size(), 1);
    auto* top = static_cast<VectorObject*>(tree->get(0));
    // 3 entries here, the 7 others in 4 child nodes: the node's own child first.
    EXPECT_EQ(childrenNamed(top, "Message Info").size(), 3u);
    EXPECT_EQ(childrenNamed(top, "TreeNode").size(), 4u);
    int infos = 0;
    // Looks one level down only, which is enough here: 4 child nodes of up to 3 entries have room
    // for the 7 remaining messages.
    for (int i = 0; i < top->size(); ++i)
        if (auto* child = dynamic_cast<ObjectVector*>(top->get(i)); child && child->getName() == "TreeNode")
            infos += static_cast<int>(childrenNamed(child, "Message Info").size());
    // Together with the 3 above this makes 10, so no message is lost or shown twice.
    EXPECT_EQ(infos, 7);
    // The last entry's child node comes after the entry, so a node and not a message ends the
    // list.
    EXPECT_EQ(top->get(top->size() - 1)->toString(), "TreeNode");
}

TEST_F(DbxStreams, ReadsAMessageOfTwoBlocksWhole)
{
    DbxSpec spec = dbxSampleSpec(1);
    spec.messages[0].text.clear();
    // The pattern repeats every 26 bytes and 512 is no multiple of 26, so a block read twice or
    // from the wrong place would show in the comparison.
    for (int i = 0; i < 1000; ++i)
        spec.messages[0].text += static_cast<char>('A' + i % 26);
    Ref<ObjectDbx> mailbox = parseDbx(writeDbxFixture(spec).bytes);
    Ref<InputStream> in = messageFile(*mailbox, 0)->openInputStream();
    EXPECT_EQ(in->available(), 1000);
    std::string got(1000, '\0');
    // A single call has to carry on over the block boundary at 512 instead of stopping short
    // there.
    EXPECT_EQ(in->read(got.data(), 1000), 1000);
    EXPECT_EQ(got, spec.messages[0].text);
    EXPECT_EQ(in->read(), -1);
    // At the end the array form also answers -1, not 0.
    EXPECT_EQ(in->read(got.data(), 10), -1);
}

TEST_F(DbxStreams, SkipMarkAndResetMoveThePosition)
{
    DbxSpec spec = dbxSampleSpec(1, 1);
    spec.messages[0].text = dbxSampleMessage(0, 30);
    const std::string& text = spec.messages[0].text;
    Ref<ObjectDbx> mailbox = parseDbx(writeDbxFixture(spec).bytes);
    Ref<InputStream> in = messageFile(*mailbox, 0)->openInputStream();
    EXPECT_TRUE(in->markSupported());
    // Stops 12 bytes before the end of the first 512-byte block, so the next read of 20 crosses
    // into the second.
    EXPECT_EQ(in->skip(500), 500);
    // The read limit of 0 does not bind: 40 bytes are read before the reset, and the mark must
    // still hold.
    in->mark(0);
    char a[40] = {};
    char b[40] = {};
    EXPECT_EQ(in->read(a, 0, 20), 20);
    EXPECT_EQ(in->read(a, 20, 20), 20);
    in->reset();
    // One read of 40 must give what two reads of 20 gave, from the marked position.
    EXPECT_EQ(in->read(b, 40), 40);
    EXPECT_EQ(std::string(a, 40), std::string(b, 40));
    EXPECT_EQ(std::string(a, 40), text.substr(500, 40));
    // The reset put the position back to 500 and the last read moved it to 540; the bytes read
    // before the reset do not count.
    const auto left = static_cast<std::int64_t>(text.size() - 540);
    // Skipping beyond the end stops there and returns the distance really moved, not the one asked
    // for.
    EXPECT_EQ(in->skip(1 << 20), left);
    EXPECT_EQ(in->available(), 0);
    EXPECT_EQ(in->skip(5), 0);
    EXPECT_EQ(in->read(), -1);
}

} // namespace
} // namespace olv::archives
