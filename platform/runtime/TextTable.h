// TextTable: texts under ids, as a document's dictionary collects names and strings while it
// tokenizes. The texts lie in the index's one arena and an entry is a few numbers, so adding
// a name allocates nothing of its own. Adds and look-ups follow KeywordDictionary's rules (ids
// within a range, a kind byte per entry, an id already given goes to the newer entry, a text
// already present keeps finding the entry that had it first), so that a KeywordDictionary
// given the same adds answers alike: it is how such a table is shown and saved.
#pragma once

#include "TextIndex.h"
#include "Token.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace olv {

class TextTable {
public:
    struct Entry {
        std::uint32_t offset; // of the text in the index's arena
        std::uint32_t length;
        int id;
        std::uint8_t kind; // 0 is kept as Token::kKeyword, as KeywordDictionary keeps it
    };

    // Ids from `first` to `last`; -1: no upper bound. IllegalArgumentException for a range
    // outside the token id field, IllegalStateException when a filled table would move.
    void setIdRange(int first, int last = -1);
    int getFirstId() const { return m_firstId; }
    int getLastId() const { return m_lastId; }
    // Number of ids that have an entry.
    int getCount() const { return m_idCount; }
    bool isEmpty() const { return m_idCount == 0; }
    // Every entry in the order added, those whose id a later entry took included.
    const std::vector<Entry>& getEntries() const { return m_entries; }
    std::string_view getText(const Entry& entry) const { return m_index.stored(entry.offset, entry.length); }

    // The text of an id; empty when the id has no entry.
    std::string_view getText(int id) const
    {
        const long long slot = static_cast<long long>(id) - m_firstId;
        if (slot < 0 || slot >= static_cast<long long>(m_byId.size()) || m_byId[slot] < 0)
            return {};
        return getText(m_entries[static_cast<std::size_t>(m_byId[slot])]);
    }
    // The token (id and kind) of the entry of a text with its TextIndex::hash, of the kind
    // when not -1; the empty token for none. Ignoring case, the exact spelling is preferred.
    Token findToken(std::string_view text, std::uint32_t hash, bool ignoreCase, int kind = -1) const
    {
        const int i = findEntry(text, hash, ignoreCase, kind);
        if (i < 0)
            return Token();
        const Entry& e = m_entries[static_cast<std::size_t>(i)];
        return Token(e.id, e.kind);
    }

    // Adds a text under an id, as KeywordDictionary::add does (and throws as it does).
    void add(std::string_view text, int id, std::uint8_t kind);
    // Adds a text that an exact look-up of this kind has just missed under the next free id,
    // which it answers. IllegalStateException when the range or the id field is used up.
    int addNext(std::string_view text, std::uint32_t hash, std::uint8_t kind);
    // Empties the table, reserved words included.
    void clear();
    // Room for that many entries without growing the index on the way.
    void reserve(std::size_t entries)
    {
        m_index.reserve(m_index.size() + entries);
        m_entries.reserve(m_entries.size() + entries);
    }

    // Words that findOrAddWord answers with a token of their own ahead of any entry: a
    // language's keywords, given as the index of their table and the token of each index of
    // it. They are no entries: not counted, listed, given ids, or found by findToken. `room`:
    // entries to make room for beside those there are.
    void reserveWords(const TextIndex& words, std::vector<Token> tokens, std::size_t room = 0);
    // One look-up for a text spelled exactly so: the token of a reserved word, else an entry's
    // id (made by addNext when there is none) with the kind given.
    Token findOrAddWord(std::string_view text, std::uint32_t hash, std::uint8_t kind)
    {
        std::size_t vacant = TextIndex::kNoSlot;
        const int i = m_index.findExact(text, hash, vacant);
        if (i >= 0)
            return Token(m_entries[static_cast<std::size_t>(i)].id, kind);
        if (i < -1)
            return m_reserved[static_cast<std::size_t>(-2 - i)];
        return Token(addNext(text, hash, kind, vacant), kind);
    }

private:
    int findEntry(std::string_view text, std::uint32_t hash, bool ignoreCase, int kind) const
    {
        return m_index.find(text, hash, ignoreCase, [&](int i) {
            return i >= 0 && (kind < 0 || m_entries[static_cast<std::size_t>(i)].kind == kind);
        });
    }
    int addNext(std::string_view text, std::uint32_t hash, std::uint8_t kind, std::size_t vacant);
    void append(std::string_view text, std::uint32_t hash, int id, std::uint8_t kind, int known,
                std::size_t vacant = TextIndex::kNoSlot);

    int m_firstId = 0;
    int m_lastId = -1;
    int m_nextId = 0;
    int m_idCount = 0;
    std::vector<Entry> m_entries;
    std::vector<int> m_byId; // entry of each id from the first, -1 for none
    TextIndex m_index;       // text -> entry, or -2 - k for reserved word k
    std::vector<Token> m_reserved;
};

} // namespace olv
