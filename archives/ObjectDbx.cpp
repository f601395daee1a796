/*
 * Reads mailbox files in two ways: the parser builds an ObjectDbx with numbered messages and a
 * file set, the viewer builds a tree of record nodes. Both test the signature, answer null without
 * it, and then hand a DbxTreeVisitor to walkDbxTrees, which calls back as it meets nodes and
 * entries. The parser's visitor just collects entry offsets, and decoding starts after the walk
 * has ended. The viewer's visitor reads records during the walk through the viewer's own read
 * position, so the order of its reads decides what is left for the closing block.
 */
#include "archives/ObjectDbx.h"

#include "archives/ArchiveLog.h"
#include "archives/DbxFileSet.h"
#include "archives/DbxMessage.h"
#include "archives/DbxRecords.h"

#include "platform/runtime/HexText.h"
#include "platform/runtime/ObjectProps.h"

#include <vector>

namespace olv::archives {

namespace {

// The offsets of the messages' indexed information, in walk order.
class EntryList : public DbxTreeVisitor {
public:
    explicit EntryList(DbxLog log) : m_log(std::move(log)) {}
    void beginTree(int, std::uint32_t) override {}
    void enterNode(std::uint32_t) override {}
    void leaveNode() override {}
    void entry(std::uint32_t infoOffset) override { entries.push_back(infoOffset); }
    // A bad node adds nothing to the entries, so the messages found after it take the next numbers
    // and leave no gap.
    void badNode(std::uint32_t offset, const String& reason) override
    {
        m_log("index node at " + hexLiteral(offset) + " " + reason + "; it is skipped");
    }
    std::vector<std::uint32_t> entries;

private:
    DbxLog m_log;
};

} // namespace

// The list exists from construction, so addMessage and getMessages need no null test.
ObjectDbx::ObjectDbx() : m_messages(make<VectorObject>()) {}

ObjectDbx::~ObjectDbx() = default;

void ObjectDbx::addMessage(Ref<DbxMessage> message)
{
    m_messages->add(std::move(message));
}

// Both ends are tested because callers may pass a number from outside: with three messages, -1 and
// 3 give null and 2 gives the last one.
DbxMessage* ObjectDbx::getMessage(int number) const
{
    return number >= 0 && number < m_messages->size() ? m_messages->getAs<DbxMessage>(number) : nullptr;
}

// Relies on ParserDbx::parse adding the file set as the mailbox's first child; anything added
// before it would be taken for the file set here.
RootDbxFileSet* ObjectDbx::getRootFileSet() const
{
    return isEmpty() ? nullptr : getAs<RootDbxFileSet>(0);
}

ParserDbx::ParserDbx()
{
    // Called for its effect; the records it returns are not needed until a reader uses them.
    registerDbxRecords();
}

// Works in two passes: the walk gathers the offsets of all entries, then each offset becomes one
// message and one file with the same number. Faults go to the log and do not end the parse.
Ref<Object> ParserDbx::parse(const String& name)
{
    const DbxBytes data = getBytes();
    if (!hasDbxSignature(data))
        return nullptr;
    auto mailbox = make<ObjectDbx>();
    mailbox->init(name, Ref<IByteArray>(getSource()));
    auto root = make<RootDbxFileSet>();
    root->setFileSetActions(make<DbxFileSetType>(mailbox.get()));
    // Added before any other child, since getRootFileSet looks for it at index 0.
    mailbox->add(root);

    // Holds the name by reference, so this log and the copy inside the EntryList may be used only
    // while parse runs.
    const DbxLog log = [&name](const String& line) {
        logArchiveWarning(name + ": " + line);
    };
    EntryList list(log);
    walkDbxTrees(data, list);
    std::vector<Ref<workspace::DataFile>> files;
    files.reserve(list.entries.size());
    for (const std::uint32_t at : list.entries) {
        // The list's size before the add is the new message's index. Each pass adds exactly one
        // message and one file, so the third entry gets number 2 in both.
        const int number = mailbox->getMessages()->size();
        auto message = make<DbxMessage>();
        const DbxLog messageLog = [&](const String& line) {
            log("message " + String::valueOf(number) + ": " + line);
        };
        // Blocks are collected only when decoding succeeded, because the offset of the first block
        // comes from the decoded information. The message is added below in either case; leaving
        // it out would shift the numbers of those after it.
        if (decodeDbxIndexedInfo(data, at, *message, messageLog))
            message->setBlocks(Ref<IByteArray>(getSource()),
                               collectDbxBlocks(data, message->getMessageOffset(), messageLog));
        mailbox->addMessage(message);
        files.push_back(make<DbxDataFile>(number));
    }
    // The files go in together once the mailbox holds every message they refer to by number.
    root->addDataFiles(files);
    return mailbox;
}

// Builds the "Tree" nodes as the walk meets the index nodes: each node under the node that
// links it.
class ViewerDbx::TreeBuilder : public DbxTreeVisitor {
public:
    // Keeps a reference to the viewer and a bare pointer to the root, so a builder must not
    // outlive the parse call that made it.
    TreeBuilder(ViewerDbx& viewer, ObjectVector* root) : m_viewer(viewer), m_root(root) {}

    // The stack is reset to the new "Tree" node alone, which drops whatever an earlier tree left
    // on it. Its bare pointers stay valid because a node is added to its parent, which owns it,
    // before it is pushed.
    void beginTree(int, std::uint32_t) override
    {
        auto tree = make<ObjectVector>("Tree");
        m_root->add(tree);
        m_stack.assign(1, tree.get());
    }
    // Reads the record at the node's offset and makes the node the parent of what follows until
    // the matching leaveNode.
    void enterNode(std::uint32_t offset) override
    {
        m_viewer.setPosition(static_cast<int>(offset));
        Ref<ObjectVector> node = m_viewer.readRecord(registerDbxRecords().treeNode);
        m_stack.back()->add(node);
        m_stack.push_back(node.get());
    }
    // Must pair with enterNode: one pop too many would remove the "Tree" node, and the next entry
    // would have no parent.
    void leaveNode() override { m_stack.pop_back(); }
    void entry(std::uint32_t infoOffset) override { m_viewer.readMessageInfo(m_stack.back(), infoOffset); }
    void badNode(std::uint32_t offset, const String& reason) override
    {
        m_stack.back()->addString("Index node at " + hexLiteral(offset) + " " + reason);
    }

private:
    ViewerDbx& m_viewer;
    ObjectVector* m_root;
    std::vector<ObjectVector*> m_stack;
};

ViewerDbx::ViewerDbx()
{
    registerDbxRecords();
}

Ref<Object> ViewerDbx::parse(const String& name)
{
    if (!hasDbxSignature(getBytes()))
        return nullptr;
    auto root = make<ObjectByteArray>();
    root->init(name, Ref<IByteArray>(getSource()));
    // A damaged header or file information becomes a line of text, and the trees are still walked
    // afterwards.
    try {
        readHeader(root.get());
        if (getDwordAt(dbx::kClassIdOffset) == dbx::kMessagesClassId)
            readFileInfo(root.get());
    } catch (const EFormat& e) {
        root->addString(e.getMessage());
    }
    TreeBuilder builder(*this, root.get());
    walkDbxTrees(getBytes(), builder);
    // Has to come last: it starts from the position that the last record read has left.
    readRemainingBlock(root.get());
    return root;
}

// The record covers just the first part of the header; the difference of the two lengths is shown
// as bytes, so that the position ends at kHeaderLength.
void ViewerDbx::readHeader(ObjectVector* root)
{
    setPosition(0);
    Ref<ObjectVector> header = readRecord(registerDbxRecords().fileHeader);
    root->add(header);
    readBinaryBlock(header.get(), "Unknown", dbx::kHeaderLength - dbx::kHeaderRecordSize);
}

void ViewerDbx::readFileInfo(ObjectVector* root)
{
    setPosition(dbx::kHeaderLength);
    Ref<ObjectVector> info = readRecord(registerDbxRecords().fileInfo);
    root->add(info);
    readStringProp(info.get(), "Registry Key");
    // The string moves the position by its own length. A filler block is shown only if it ended
    // before the folder name; a longer string leaves no gap, and the position is then set
    // explicitly.
    if (getPosition() < dbx::kFolderNameOffset)
        readBinaryBlock(info.get(), "Unknown", dbx::kFolderNameOffset - getPosition());
    setPosition(dbx::kFolderNameOffset);
    readStringProp(info.get(), "Folder Name");
    if (getPosition() < dbx::kFileInfoEnd)
        readBinaryBlock(info.get(), "Unknown", dbx::kFileInfoEnd - getPosition());
}

// Decodes the entry first and shows the raw record and the body only if that succeeded. The node
// joins the parent at once, so a damaged entry still appears with its fault lines.
void ViewerDbx::readMessageInfo(ObjectVector* parent, std::uint32_t at)
{
    auto node = make<ObjectVector>("Message Info");
    parent->add(node);
    auto info = make<DbxMessageInfo>();
    // Writes into the node itself, so faults found while decoding stand ahead of the record's
    // properties.
    const DbxLog log = [&node](const String& line) {
        node->addString(line);
    };
    const bool sound = decodeDbxIndexedInfo(getBytes(), at, *info, log);
    if (sound) {
        setPosition(static_cast<int>(at));
        readRecordProperties(node.get(), registerDbxRecords().indexedInfo);
    }
    // Added for a damaged entry too, showing whatever fields the decoder had filled in.
    node->add(make<ObjectDataObject>(info));
    if (sound)
        readMessageBody(node.get(), info->getMessageOffset());
}

// Follows the block chain from the first offset and shows one node per block. The chain is
// collected in full before the first block is read, so faults are known early and must be kept
// back to appear after the blocks.
void ViewerDbx::readMessageBody(ObjectVector* parent, std::uint32_t first)
{
    auto body = make<ObjectVector>("Message Body");
    parent->add(body);
    std::vector<String> faults;
    const DbxLog log = [&faults](const String& line) {
        faults.push_back(line);
    };
    for (const DbxBlock& block : collectDbxBlocks(getBytes(), first, log)) {
        setPosition(static_cast<int>(block.offset));
        Ref<ObjectVector> node = readRecord(registerDbxRecords().messageBlock);
        body->add(node);
        // Bytes of the block's text area beyond its text are shown apart; a block whose text fills
        // the area gets no "Rest".
        if (block.textLength < static_cast<std::uint32_t>(dbx::kBlockTextRoom))
            readBinaryBlock(node.get(), "Rest", dbx::kBlockTextRoom - static_cast<int>(block.textLength));
    }
    // Where the chain stopped, after the blocks read.
    for (const String& fault : faults)
        body->addString(fault);
}

void registerDbxClasses()
{
    registerClass<DbxMessageInfo>();
    registerClass<DbxMessage>();
    registerClass<ObjectDbx>();
    registerClass<DbxDataFile>();
    registerClass<DbxFileSet>();
    registerClass<RootDbxFileSet>();
    registerClass<DbxFileSetType>();
    registerClass<DbxFileInfo>();
    registerClass<DbxInputStream>();
    registerClass<ParserDbx>();
    registerClass<ViewerDbx>();
}

} // namespace olv::archives

// These instantiations answer the extern template declarations in the header; without them the
// uses elsewhere would not link.
template class olv::ClassRecord<olv::archives::ObjectDbx>;
template class olv::ClassRecord<olv::archives::ParserDbx>;
template class olv::ClassRecord<olv::archives::ViewerDbx>;
