/*
 * Turns the raw bytes of a mailbox into messages. walkDbxTrees hands its visitor the offsets of
 * indexed information, decodeDbxIndexedInfo fills a DbxMessageInfo from such an offset, and
 * collectDbxBlocks follows the chain of text blocks from a first offset. DbxMessage::setBlocks
 * then keeps that list so that copyText can serve any range of the text. None of these steps calls
 * another; the caller joins them. Offsets come from the file itself, so reads are bounded first,
 * and a node, record or block must carry its own offset as its first dword.
 */
#include "archives/DbxMessage.h"

#include "archives/DbxRecords.h"

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/HexText.h"
#include "platform/runtime/ObjectFields.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace olv::archives {

namespace {

// The arguments are widened to 64 bits before the sum: 0xFFFFFFF0 + 16 gives 0x100000000 and
// fails, where 32-bit arithmetic would wrap to 0 and pass.
bool fits(DbxBytes data, std::uint64_t at, std::uint64_t length)
{
    return at + length <= data.size();
}

// The text at `at` up to its zero, or up to `end` when it has none there.
String textAt(DbxBytes data, std::uint64_t at, std::uint64_t end)
{
    // Nothing is checked here: the caller must ensure at <= end <= data.size(), as the decoder
    // does with its `where < end` test.
    const auto* begin = data.data() + at;
    const auto* stop = data.data() + end;
    const auto* zero = std::find(begin, stop, std::uint8_t{0});
    return String(std::string(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(zero - begin)));
}

} // namespace

// One row of the field table. `type` tells which of the three member pointers is set; the others
// stay null, so a pointer may be used only after its type was tested. A row of type Other has
// none.
struct DbxMessageInfo::Field {
    const char* name;
    FieldType type;
    String DbxMessageInfo::*text = nullptr;
    std::uint32_t DbxMessageInfo::*dword = nullptr;
    std::int64_t DbxMessageInfo::*qword = nullptr;
};

const DbxMessageInfo::Field* DbxMessageInfo::fields()
{
    using C = DbxMessageInfo;
    const auto text = [](const char* name, String C::*m) {
        return Field{name, FieldType::Text, m};
    };
    const auto dword = [](const char* name, std::uint32_t C::*m) {
        return Field{name, FieldType::Dword, nullptr, m};
    };
    const auto qword = [](const char* name, std::int64_t C::*m) {
        return Field{name, FieldType::Qword, nullptr, nullptr, m};
    };
    // A row's position is the index that entries in the file use, so rows must not be reordered:
    // row 4 is the offset of the first block, row 8 the subject. A dropped row would still
    // compile, but would leave a last element of type Text with a null member pointer.
    static const Field table[kFieldCount] = {
        dword("index", &C::m_index),
        dword("flags", &C::m_flags),
        qword("file_time", &C::m_fileTime),
        dword("line_count", &C::m_lineCount),
        dword("message", &C::m_message),
        text("original_subject", &C::m_originalSubject),
        qword("time_saved_in_this_folder", &C::m_timeSavedInThisFolder),
        text("message_id", &C::m_messageId),
        text("subject", &C::m_subject),
        text("sender", &C::m_sender),
        text("answered_to_message_id", &C::m_answeredToMessageId),
        text("number", &C::m_number),
        text("server", &C::m_server),
        text("sender_name", &C::m_senderName),
        text("sender_mail_address", &C::m_senderMailAddress),
        dword("unused1", &C::m_unused1),
        dword("priority", &C::m_priority),
        dword("message_text_length", &C::m_messageTextLength),
        qword("time_received", &C::m_timeReceived),
        text("receiver_name", &C::m_receiverName),
        text("receiver_mail_address", &C::m_receiverMailAddress),
        dword("unused2", &C::m_unused2),
        dword("const1", &C::m_const1),
        dword("unused3", &C::m_unused3),
        dword("const2", &C::m_const2),
        dword("const3", &C::m_const3),
        text("account_name", &C::m_accountName),
        text("account_registry_key", &C::m_accountRegistryKey),
        Field{"message_text_structure", FieldType::Other},
        text("hotmail_message_id", &C::m_hotmailMessageId),
    };
    return table;
}

// The range test here is what protects the table: the setters and getFieldText look up a row only
// after this answered a type other than Other, so a negative index or one of 30 and more never
// reaches it.
DbxMessageInfo::FieldType DbxMessageInfo::fieldType(int index)
{
    return index >= 0 && index < kFieldCount ? fields()[index].type : FieldType::Other;
}

void DbxMessageInfo::setText(int index, String value)
{
    if (fieldType(index) == FieldType::Text)
        this->*fields()[index].text = std::move(value);
}

void DbxMessageInfo::setDword(int index, std::uint32_t value)
{
    if (fieldType(index) == FieldType::Dword)
        this->*fields()[index].dword = value;
}

void DbxMessageInfo::setQword(int index, std::uint64_t value)
{
    // File times are kept signed; the cast keeps the bit pattern of the stored 64 bits.
    if (fieldType(index) == FieldType::Qword)
        this->*fields()[index].qword = static_cast<std::int64_t>(value);
}

String DbxMessageInfo::getFieldText(int index)
{
    switch (fieldType(index)) {
    case FieldType::Text:
        return this->*fields()[index].text;
    case FieldType::Dword:
        return String::valueOf(static_cast<unsigned long long>(this->*fields()[index].dword));
    case FieldType::Qword:
        return String::valueOf(static_cast<long long>(this->*fields()[index].qword));
    case FieldType::Other:
        break;
    }
    return String();
}

void DbxMessageInfo::declareFields(ObjectFields& f)
{
    for (int i = 0; i < kFieldCount; ++i) {
        const Field& field = fields()[i];
        switch (field.type) {
        case FieldType::Text:
            f.addString(field.name, field.text);
            break;
        case FieldType::Dword:
            f.addDword(field.name, field.dword);
            break;
        case FieldType::Qword:
            f.addLong(field.name, field.qword);
            break;
        // Row 28 is the only one of type Other, so its member is named directly. A second such row
        // would need a member pointer of its own, or it would declare this same member again.
        case FieldType::Other:
            f.addObject(field.name, "Object", &DbxMessageInfo::m_messageTextStructure);
            break;
        }
    }
}

// Replaces any earlier blocks and builds the running sums that copyText searches. Blocks of 512,
// 512 and 100 bytes give starts 0, 512 and 1024 and a text length of 1124.
void DbxMessage::setBlocks(Ref<IByteArray> source, std::vector<DbxBlock> blocks)
{
    m_source = std::move(source);
    m_blocks = std::move(blocks);
    m_starts.clear();
    m_starts.reserve(m_blocks.size());
    m_textLength = 0;
    for (const DbxBlock& block : m_blocks) {
        m_starts.push_back(m_textLength);
        m_textLength += block.textLength;
    }
}

int DbxMessage::copyText(std::int64_t position, std::uint8_t* out, int length) const
{
    if (!m_source || position < 0 || length <= 0 || position >= m_textLength)
        return 0;
    const std::uint8_t* data = m_source->getData();
    const auto size = static_cast<std::uint64_t>(m_source->getSize());
    // Finds the last block that starts at or before `position`. With starts 0, 512 and 1024,
    // position 600 makes upper_bound point at index 2, so the block is 1 and the copy begins 88
    // bytes into it. The first start is 0 and position is not negative, so the subtraction cannot
    // go below 0.
    auto index = static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), position) -
                                          m_starts.begin() - 1);
    int copied = 0;
    for (; copied < length && index < m_blocks.size(); ++index) {
        const DbxBlock& block = m_blocks[index];
        const std::int64_t inBlock = position + copied - m_starts[index];
        const std::int64_t held = block.textLength - inBlock;
        // The minimum is taken in 64 bits and is at most `length - copied`, so it fits an int.
        const int n = static_cast<int>(std::min<std::int64_t>(held, length - copied));
        const std::uint64_t from = std::uint64_t{block.offset} + dbx::kBlockHeaderSize + inBlock;
        // The blocks were checked against these bytes; the check stays cheap insurance.
        if (n <= 0 || from + n > size)
            break;
        std::memcpy(out + copied, data + from, static_cast<std::size_t>(n));
        copied += n;
    }
    return copied;
}

// A record is a 12-byte header, then 4-byte entries, then an area of values that the entries point
// into. The body length at +4 covers entries and values, and the entry count is the byte at +10.
// Fields without a usable entry keep what `info` held before, and a damaged record still answers
// true once its marker is right.
bool decodeDbxIndexedInfo(DbxBytes data, std::uint32_t at, DbxMessageInfo& info, const DbxLog& log)
{
    if (!fits(data, at, dbx::kIndexedInfoSize)) {
        log("indexed information at " + hexLiteral(at) + " lies outside the file");
        return false;
    }
    if (loadLE32(data.data() + at) != at) {
        log("indexed information at " + hexLiteral(at) + " has a wrong marker");
        return false;
    }
    // The record ends after its body; the file's end bounds it too.
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{at} + dbx::kIndexedInfoSize +
                                                          loadLE32(data.data() + std::uint64_t{at} + 4),
                                                      data.size());
    const std::uint64_t entries = std::uint64_t{at} + dbx::kIndexedInfoSize;
    std::uint64_t count = data[at + 10];
    // The count is cut to the whole entries that fit: with a body of 10 bytes and a count of 5,
    // two entries are read. `end` is never below `entries`, because the header was checked to lie
    // in the data, so the subtraction cannot wrap.
    if (entries + 4 * count > end) {
        log("indexed information at " + hexLiteral(at) + ": " +
            String::valueOf(static_cast<long long>(count)) + " entries do not fit its length");
        count = (end - entries) / 4;
    }
    const std::uint64_t area = entries + 4 * count;
    bool outside = false;
    for (std::uint64_t i = 0; i < count; ++i) {
        // The low 7 bits are the field's index, bit 7 says that the value is in the entry itself,
        // and the upper 24 bits are the value or its distance from `area`. 0x00012384 sets field 4
        // directly to 0x123; 0x00001008 says that field 8 stands 16 bytes into the area.
        const std::uint32_t e = loadLE32(data.data() + entries + 4 * i);
        const int index = static_cast<int>(e & 0x7F);
        const bool direct = (e & 0x80) != 0;
        const std::uint32_t value = e >> 8;
        const std::uint64_t where = area + value;
        switch (DbxMessageInfo::fieldType(index)) {
        case DbxMessageInfo::FieldType::Text:
            if (direct) {
                // A direct text has at most three characters, lowest byte first; the fourth byte
                // is the zero that ends the string.
                const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value),
                                               static_cast<std::uint8_t>(value >> 8),
                                               static_cast<std::uint8_t>(value >> 16), 0};
                info.setText(index, String(reinterpret_cast<const char*>(bytes)));
            } else if (where < end) {
                info.setText(index, textAt(data, where, end));
            } else {
                outside = true;
            }
            break;
        case DbxMessageInfo::FieldType::Dword:
            if (direct)
                info.setDword(index, value);
            else if (where + 4 <= end)
                info.setDword(index, loadLE32(data.data() + where));
            else
                outside = true;
            break;
        // A direct value is widened from its 24 bits; a stored one is two little-endian dwords,
        // the low one first.
        case DbxMessageInfo::FieldType::Qword:
            if (direct)
                info.setQword(index, value);
            else if (where + 8 <= end)
                info.setQword(index, loadLE32(data.data() + where) |
                                         std::uint64_t{loadLE32(data.data() + where + 4)} << 32);
            else
                outside = true;
            break;
        // Field 28 and indexes past the table are passed over without a log line.
        case DbxMessageInfo::FieldType::Other:
            break;
        }
    }
    // One line stands for all the values left out, however many there were.
    if (outside)
        log("indexed information at " + hexLiteral(at) + ": values past its end are left out");
    return true;
}

// Whatever ends the chain, the blocks gathered before that point are returned, so a damaged
// message keeps its readable beginning.
std::vector<DbxBlock> collectDbxBlocks(DbxBytes data, std::uint32_t first, const DbxLog& log)
{
    std::vector<DbxBlock> blocks;
    std::unordered_set<std::uint32_t> seen;
    std::int64_t total = 0;
    for (std::uint32_t at = first; at != 0;) {
        if (!fits(data, at, dbx::kBlockHeaderSize)) {
            log("message block at " + hexLiteral(at) + " lies outside the file");
            break;
        }
        if (loadLE32(data.data() + at) != at) {
            log("message block at " + hexLiteral(at) + " has a wrong marker");
            break;
        }
        if (!seen.insert(at).second) {
            log("message block at " + hexLiteral(at) + " is met twice in its chain");
            break;
        }
        const std::uint32_t length = loadLE32(data.data() + std::uint64_t{at} + 8);
        // The length is bounded by the file's end only, not by the 512 bytes of room a block
        // usually has.
        if (!fits(data, std::uint64_t{at} + dbx::kBlockHeaderSize, length)) {
            log("message block at " + hexLiteral(at) + ": its text runs past the end of the file");
            break;
        }
        // Keeps the whole text length within an int; the sum is 64-bit, so the test itself cannot
        // overflow.
        if (total + length > INT_MAX) {
            log("message block at " + hexLiteral(at) + ": the message's text would pass 2 GiB");
            break;
        }
        total += length;
        blocks.push_back({at, length});
        at = loadLE32(data.data() + std::uint64_t{at} + 12);
    }
    return blocks;
}

namespace {

// Bounds the recursion, and with it the stack a long chain of children could use. Roots are depth
// 0, so a node at depth 64 is still read.
constexpr int kMaxDepth = 64;

// Walks nodes depth first. One object serves all the trees, so `m_seen` also stops a node that a
// second tree links to.
class TreeWalk {
public:
    TreeWalk(DbxBytes data, DbxTreeVisitor& visitor) : m_data(data), m_visitor(visitor) {}

    void node(std::uint32_t at, int depth)
    {
        if (depth > kMaxDepth) {
            m_visitor.badNode(at, "lies deeper than " + String::valueOf(kMaxDepth) + " levels");
            return;
        }
        if (!fits(m_data, at, dbx::kTreeNodeSize)) {
            m_visitor.badNode(at, "lies outside the file");
            return;
        }
        if (loadLE32(m_data.data() + at) != at) {
            m_visitor.badNode(at, "has a wrong marker");
            return;
        }
        // Entered only after the depth, bounds and marker tests, so a node first met too deep can
        // still be read through a shorter path.
        if (!m_seen.insert(at).second) {
            m_visitor.badNode(at, "is linked a second time");
            return;
        }
        m_visitor.enterNode(at);
        if (const std::uint32_t child = loadLE32(m_data.data() + std::uint64_t{at} + 8))
            node(child, depth + 1);
        // The count is a byte and could say 255; the cap at 51 keeps the entries inside the 636
        // bytes checked above, as 24 + 51 * 12 = 636.
        const int entries = std::min<int>(m_data[at + 17], dbx::kTreeNodeEntries);
        for (int i = 0; i < entries; ++i) {
            const std::uint64_t body = std::uint64_t{at} + 24 + std::uint64_t{dbx::kTreeNodeBodySize} * i;
            m_visitor.entry(loadLE32(m_data.data() + body));
            if (const std::uint32_t child = loadLE32(m_data.data() + body + 4))
                node(child, depth + 1);
        }
        m_visitor.leaveNode();
    }

private:
    DbxBytes m_data;
    DbxTreeVisitor& m_visitor;
    std::unordered_set<std::uint32_t> m_seen;
};

} // namespace

bool hasDbxSignature(DbxBytes data)
{
    return data.size() >= 4 && loadLE32(data.data()) == dbx::kSignature;
}

void walkDbxTrees(DbxBytes data, DbxTreeVisitor& visitor)
{
    // The roots end at 228 + 3 * 4 = 240 and the counts stand before them, so this one test covers
    // both. A shorter file is left without any call to the visitor.
    if (!fits(data, 0, dbx::kTreeRootsOffset + 4 * dbx::kTreeCount))
        return;
    TreeWalk walk(data, visitor);
    for (int tree = 0; tree < dbx::kTreeCount; ++tree) {
        // Roots and counts are parallel arrays of dwords: tree 3 has its root at 236 and its count
        // at 204.
        const std::uint32_t root = loadLE32(data.data() + dbx::kTreeRootsOffset + 4 * tree);
        const std::uint32_t count = loadLE32(data.data() + dbx::kTreeCountsOffset + 4 * tree);
        if (root != 0 && count != 0) {
            visitor.beginTree(tree + 1, root);
            walk.node(root, 0);
        }
    }
}

} // namespace olv::archives

// The header declares these instantiations `extern`, so they must be defined once in the program,
// here.
template class olv::ClassRecord<olv::archives::DbxMessageInfo>;
template class olv::ClassRecord<olv::archives::DbxMessage>;
