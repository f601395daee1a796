// What the mailbox's structure view and its file set share: the information of one message
// (its indexed information decoded into 30 declared fields), the message with its text blocks,
// and the walks over the index trees and over a message's chain of blocks.
//
// Every read stays inside the mailbox's bytes. A node, record or block that does not is
// skipped with a line naming its offset (given to the walk's `log`), and so is a node or
// block met a second time: damaged or hostile mailboxes never loop.
#pragma once

#include "platform/runtime/DataObject.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/String.h"

#include <cstdint>
#include <functional>
#include <span>
#include <unordered_set>
#include <vector>

namespace olv::archives {

using DbxBytes = std::span<const std::uint8_t>;
using DbxLog = std::function<void(const String& line)>;

// The indexed information of one message: the fields an entry's index selects, in the order
// of those indexes; the 64-bit ones hold Windows file times as stored.
class DbxMessageInfo : public Extends<DbxMessageInfo, DataObject> {
public:
    static constexpr const char* s_className = "DbxMessageInfo";
    static constexpr int kFieldCount = 30;

    // The offset of the message's first block (field 4), 0 for none.
    std::uint32_t getMessageOffset() const { return m_message; }
    const String& getSubject() const { return m_subject; }
    // The field's value as text, "" for a field the index does not select.
    String getFieldText(int index);

    // An entry's value for the field of that index: a text, a 32-bit or a 64-bit value. An
    // index that selects no field of that type changes nothing.
    void setText(int index, String value);
    void setDword(int index, std::uint32_t value);
    void setQword(int index, std::uint64_t value);
    enum class FieldType { Text, Dword, Qword, Other };
    // The type of the field of that index; Other for the object field and unknown indexes.
    static FieldType fieldType(int index);

    static void declareFields(ObjectFields& fields);

private:
    struct Field;
    static const Field* fields();

    std::uint32_t m_index = 0;
    std::uint32_t m_flags = 0;
    std::int64_t m_fileTime = 0;
    std::uint32_t m_lineCount = 0;
    std::uint32_t m_message = 0;
    String m_originalSubject;
    std::int64_t m_timeSavedInThisFolder = 0;
    String m_messageId;
    String m_subject;
    String m_sender;
    String m_answeredToMessageId;
    String m_number;
    String m_server;
    String m_senderName;
    String m_senderMailAddress;
    std::uint32_t m_unused1 = 0;
    std::uint32_t m_priority = 0;
    std::uint32_t m_messageTextLength = 0;
    std::int64_t m_timeReceived = 0;
    String m_receiverName;
    String m_receiverMailAddress;
    std::uint32_t m_unused2 = 0;
    std::uint32_t m_const1 = 0;
    std::uint32_t m_unused3 = 0;
    std::uint32_t m_const2 = 0;
    std::uint32_t m_const3 = 0;
    String m_accountName;
    String m_accountRegistryKey;
    Ref<Object> m_messageTextStructure;
    String m_hotmailMessageId;
};

// One block of a message's text: where its header stands and how many text bytes follow it.
struct DbxBlock {
    std::uint32_t offset = 0;
    std::uint32_t textLength = 0;
};

// A message: its information and its blocks in chain order, over the mailbox's bytes (which
// it keeps alive), not a copy of them.
class DbxMessage : public Extends<DbxMessage, DbxMessageInfo> {
public:
    static constexpr const char* s_className = "DbxMessage";

    void setBlocks(Ref<IByteArray> source, std::vector<DbxBlock> blocks);
    // The sum of the blocks' text lengths.
    std::int64_t getTextLength() const { return m_textLength; }
    // Copies up to `length` text bytes from `position` on; answers the count copied.
    int copyText(std::int64_t position, std::uint8_t* out, int length) const;

private:
    Ref<IByteArray> m_source;
    std::vector<DbxBlock> m_blocks;
    // Where each block's text starts in the message's text.
    std::vector<std::int64_t> m_starts;
    std::int64_t m_textLength = 0;
};

// Decodes the "IndexedInfo" at `at` into `info`. False (and a log line) when no record
// stands there (outside the data, or its marker is not its offset); entries and values that
// reach past the record's "body_length" are left out with a log line.
bool decodeDbxIndexedInfo(DbxBytes data, std::uint32_t at, DbxMessageInfo& info, const DbxLog& log);

// A message's blocks from `first` on, following each block's "next": the chain stops at 0,
// at a block outside the data or whose marker is not its offset, at a block met before, or
// past 2 GiB of text (each but the first with a log line).
std::vector<DbxBlock> collectDbxBlocks(DbxBytes data, std::uint32_t first, const DbxLog& log);

// What a walk over the index trees meets, in tree order: a node's own child subtree first,
// then each entry followed by its child's subtree.
class DbxTreeVisitor {
public:
    virtual ~DbxTreeVisitor() = default;
    // Tree 1, 2 or 3 begins at its root node.
    virtual void beginTree(int tree, std::uint32_t root) = 0;
    // A sound node at `offset`: its entries and children follow, then leaveNode.
    virtual void enterNode(std::uint32_t offset) = 0;
    virtual void leaveNode() = 0;
    // An entry of the node entered last: the offset of a message's indexed information.
    virtual void entry(std::uint32_t infoOffset) = 0;
    // A node that could not be read (the walk goes on with the rest).
    virtual void badNode(std::uint32_t offset, const String& reason) = 0;
};

// Walks the trees 1 to 3 of the mailbox whose root and count are both non-zero. Each node is
// read once; links deeper than 64 levels are not followed.
void walkDbxTrees(DbxBytes data, DbxTreeVisitor& visitor);

// Whether the data starts with the mailbox signature.
bool hasDbxSignature(DbxBytes data);

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::DbxMessageInfo>;
extern template class olv::ClassRecord<olv::archives::DbxMessage>;
