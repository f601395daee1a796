#include "TextTable.h"

#include "KeywordDictionary.h"
#include "String.h"
#include "Throwable.h"

#include <algorithm>

namespace olv {

void TextTable::setIdRange(int first, int last)
{
    if (first < 0 || first > Token::kMaxId || (last != -1 && (last < first || last > Token::kMaxId)))
        throw IllegalArgumentException(String::format("id range %d..%d", first, last));
    if (!m_entries.empty() && first != m_firstId)
        throw IllegalStateException("the id range of a filled table cannot move");
    m_firstId = first;
    m_lastId = last;
    m_nextId = m_entries.empty() ? first : std::max(m_nextId, first);
}

void TextTable::add(std::string_view text, int id, std::uint8_t kind)
{
    if (id < m_firstId || id > Token::kMaxId || (m_lastId != -1 && id > m_lastId))
        throw IllegalArgumentException(String::format(
            "id %d of \"%.*s\" outside %d..%d", id, static_cast<int>(std::min<std::size_t>(text.size(), 200)),
            text.data(), m_firstId, m_lastId));
    const long long slot = static_cast<long long>(id) - m_firstId;
    if (slot >= static_cast<long long>(m_byId.size()) + KeywordDictionary::kMaxIdGap)
        throw IllegalArgumentException(
            String::format("id %d lies too far beyond the table's %zu ids", id, m_byId.size()));
    if (!kind)
        kind = Token::kKeyword;
    const std::uint32_t hash = TextIndex::hash(text);
    append(text, hash, id, kind, findEntry(text, hash, false, kind));
}

int TextTable::addNext(std::string_view text, std::uint32_t hash, std::uint8_t kind)
{
    return addNext(text, hash, kind, TextIndex::kNoSlot);
}

int TextTable::addNext(std::string_view text, std::uint32_t hash, std::uint8_t kind, std::size_t vacant)
{
    const int id = m_nextId;
    if (id > Token::kMaxId || (m_lastId != -1 && id > m_lastId))
        throw IllegalStateException(String::format("no id left in %d..%d for another entry", m_firstId,
                                                   m_lastId == -1 ? Token::kMaxId : m_lastId));
    append(text, hash, id, kind ? kind : static_cast<std::uint8_t>(Token::kKeyword), -1, vacant);
    return id;
}

// `known`: the entry that already has this text and kind (its copy serves), or -1; `vacant`:
// the index's slot for the text when a look-up has just found it free.
void TextTable::append(std::string_view text, std::uint32_t hash, int id, std::uint8_t kind, int known,
                       std::size_t vacant)
{
    const int index = static_cast<int>(m_entries.size());
    std::uint32_t offset = 0;
    if (known >= 0)
        offset = m_entries[static_cast<std::size_t>(known)].offset;
    else
        offset = m_index.insertAt(vacant, text, hash, index);
    m_entries.push_back({offset, static_cast<std::uint32_t>(text.size()), id, kind});
    const std::size_t slot = static_cast<std::size_t>(id - m_firstId);
    // Ids given in turn (the tokenizer's case) append; a later id leaves a gap of none.
    if (slot == m_byId.size())
        m_byId.push_back(-1);
    else if (slot > m_byId.size())
        m_byId.resize(slot + 1, -1);
    if (m_byId[slot] < 0)
        ++m_idCount;
    m_byId[slot] = index;
    m_nextId = std::max(m_nextId, id + 1);
}

void TextTable::reserveWords(const TextIndex& words, std::vector<Token> tokens, std::size_t room)
{
    TextIndex index;
    index.assignMapped(words, [](int i) { return -2 - i; });
    index.reserve(
        std::max(m_index.capacity(), static_cast<std::size_t>(words.size()) + m_entries.size() + room));
    // The words come first, so that a look-up meets a word before an entry of the same text;
    // the entries follow, indexed as append indexed them (the first of a text and kind).
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& e = m_entries[i];
        const std::string_view text = getText(e);
        const std::uint32_t hash = TextIndex::hash(text);
        const int known = index.find(text, hash, false, [&](int j) {
            return j >= 0 && m_entries[static_cast<std::size_t>(j)].kind == e.kind;
        });
        e.offset = known >= 0 ? m_entries[static_cast<std::size_t>(known)].offset
                              : index.insert(text, hash, static_cast<int>(i));
    }
    m_index = std::move(index);
    m_reserved = std::move(tokens);
}

void TextTable::clear()
{
    m_entries.clear();
    m_byId.clear();
    m_index.clear();
    m_reserved.clear();
    m_idCount = 0;
    m_nextId = m_firstId;
}

} // namespace olv
