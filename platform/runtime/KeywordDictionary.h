// Keyword tables. A Keyword is one entry: its text, its id and a kind byte (the type of the
// tokens it gives: 2 keyword, 1 operator; the dictionaries' own tables use the other token
// types). A KeywordDictionary finds entries by text and by id within an id range; an
// OperatorDictionary also matches the longest operator at a place in a text.
//
// Tables are filled once and then only read: look-ups are const and safe from several
// threads, which is how the language tables are shared by every tokenizer of a kind. An entry
// must not change its text or id once it is in a table.
#pragma once

#include "DataObject.h"
#include "TextIndex.h"
#include "Throwable.h"
#include "Token.h"

#include <array>
#include <cstring>
#include <vector>

namespace olv {

class Keyword : public Extends<Keyword, DataObject> {
public:
    static constexpr const char* s_className = "Keyword";
    static constexpr std::uint8_t kOperatorKind = Token::kOperator;
    static constexpr std::uint8_t kKeywordKind = Token::kKeyword;

    Keyword() = default;
    Keyword(String text, int id, std::uint8_t kind = kKeywordKind)
        : m_text(std::move(text)), m_id(id), m_kind(kind)
    {}

    const String& getText() const { return m_text; }
    void setText(String text) { m_text = std::move(text); }
    int getId() const { return m_id; }
    void setId(int id) { m_id = id; }
    std::uint8_t getKind() const { return m_kind; }
    void setKind(std::uint8_t kind) { m_kind = kind; }
    // The token this entry stands for.
    Token getToken() const { return Token(m_id, m_kind); }

    String toString() const override { return m_text; }
    static void declareFields(ObjectFields& fields);

protected:
    String m_text;
    int m_id = 0;
    std::uint8_t m_kind = kKeywordKind;
};

class KeywordDictionary : public Extends<KeywordDictionary, DataObject> {
public:
    static constexpr const char* s_className = "KeywordDictionary";
    // Ids of a table lie close together; an id this far beyond the highest one is refused, so
    // that a damaged file cannot make a table allocate for ids it never fills.
    static constexpr int kMaxIdGap = 1 << 16;

    // `hashSize` is a hint of how many entries the table will hold.
    explicit KeywordDictionary(int hashSize = 0);

    // Ids from `first` to `last`; a `last` of -1 sets no upper bound. A filled table keeps its
    // range (IllegalStateException).
    void setIdRange(int first, int last = -1);
    int getFirstId() const { return m_firstId; }
    int getLastId() const { return m_lastId; }
    // The kind given to entries added by text.
    std::uint8_t getDefaultKind() const { return m_defaultKind; }
    void setDefaultKind(std::uint8_t kind) { m_defaultKind = kind; }

    // Number of ids that have an entry.
    int getCount() const { return m_idCount; }
    bool isEmpty() const { return m_idCount == 0; }
    // Every entry in the order added, those whose id a later entry took included.
    const std::vector<Ref<Keyword>>& getEntries() const { return m_entries; }

    // Adds an entry of the default kind. An id outside the range, negative or past the token
    // id field throws IllegalArgumentException. An id already given goes to the new entry; a
    // text already present keeps finding the entry that had it first.
    Keyword* add(const String& text, int id);
    Keyword* add(Ref<Keyword> entry);
    // Adds `text` under the next free id (the names and strings a dictionary meets).
    // Throws IllegalStateException when the range or the token id field is used up.
    Keyword* addNext(std::string_view text, std::uint8_t kind);
    // addNext for a text the caller has just looked up (exactly, with this kind and its
    // TextIndex::hash) and not found: the tokenizer's path, spared a second look-up.
    Keyword* addNextUnknown(std::string_view text, std::uint32_t hash, std::uint8_t kind);

    // The entry of an id, or none.
    Keyword* getKeyword(int id) const
    {
        const long long slot = static_cast<long long>(id) - m_firstId;
        return slot >= 0 && slot < static_cast<long long>(m_byId.size()) ? m_byId[slot] : nullptr;
    }
    // The entry of a text (and kind, when not -1), or none. Ignoring case, an entry spelled
    // exactly as asked is preferred.
    Keyword* find(std::string_view text, bool ignoreCase = false, int kind = -1) const
    {
        return find(text, TextIndex::hash(text), ignoreCase, kind);
    }
    // The same with the text's TextIndex::hash already computed.
    Keyword* find(std::string_view text, std::uint32_t hash, bool ignoreCase, int kind = -1) const
    {
        const int i = findEntry(text, hash, ignoreCase, kind);
        return i >= 0 ? m_entries[static_cast<std::size_t>(i)].get() : nullptr;
    }
    // The token of the entry find would answer (its id and kind), or the empty token. Reads
    // only the table's packed index, not the entry objects: this is the tokenizer's look-up.
    Token findToken(std::string_view text, std::uint32_t hash, bool ignoreCase, int kind = -1) const
    {
        const int i = findEntry(text, hash, ignoreCase, kind);
        return i >= 0 ? Token(m_ids[static_cast<std::size_t>(i)], m_kinds[static_cast<std::size_t>(i)])
                      : Token();
    }

    // The table's index of texts (to indexes in getEntries, each text once per kind) and the
    // token of each entry by that index: what a document's name table takes over to answer
    // keywords in the same look-up as its names.
    const TextIndex& getIndex() const { return m_index; }
    std::vector<Token> getIndexedTokens() const
    {
        std::vector<Token> tokens;
        tokens.reserve(m_ids.size());
        for (std::size_t i = 0; i < m_ids.size(); ++i)
            tokens.emplace_back(m_ids[i], m_kinds[i]);
        return tokens;
    }

    // A process-wide table that a language's dictionaries install: it is not saved with them.
    bool isShared() const { return m_shared; }
    void setShared(bool shared) { m_shared = shared; }

    String toString() const override;
    void serialize(Archive& ar) override;
    void clearReferences() override;

protected:
    // Called for every entry that joins the table, after it is indexed.
    virtual void entryAdded(Keyword&) {}
    virtual void entriesCleared() {}

private:
    int findEntry(std::string_view text, std::uint32_t hash, bool ignoreCase, int kind) const
    {
        return m_index.find(text, hash, ignoreCase,
                            [&](int i) { return kind < 0 || m_kinds[static_cast<std::size_t>(i)] == kind; });
    }
    void clearEntries();
    void placeById(Keyword* entry);
    int nextFreeId() const;
    Keyword* append(Ref<Keyword> entry, std::uint32_t hash, std::uint8_t kind, bool textKnown);

    int m_firstId = 0;
    int m_lastId = -1;
    int m_hashSize = 0;
    std::uint8_t m_defaultKind = Keyword::kKeywordKind;
    bool m_shared = false;
    int m_nextId = 0;
    int m_idCount = 0;
    std::vector<Ref<Keyword>> m_entries;
    std::vector<int> m_ids;            // by index in m_entries, as added
    std::vector<std::uint8_t> m_kinds; // the same for kinds; an entry of kind 0 gives keywords
    std::vector<Keyword*> m_byId;      // by id - m_firstId
    TextIndex m_index;                 // text -> index in m_entries
};

class OperatorDictionary : public Extends<OperatorDictionary, KeywordDictionary> {
public:
    static constexpr const char* s_className = "OperatorDictionary";

    explicit OperatorDictionary(int hashSize = 0);

    // The longest operator that `text` starts with, or none.
    const Keyword* match(std::string_view text) const
    {
        if (text.empty())
            return nullptr;
        // Operators are a few characters long: compared in place, without a call.
        for (const Keyword* op : m_byFirst[static_cast<unsigned char>(text[0])]) {
            const std::string_view t = op->getText().view();
            if (t.size() > text.size())
                continue;
            std::size_t i = 1;
            while (i < t.size() && t[i] == text[i])
                ++i;
            if (i >= t.size())
                return op;
        }
        return nullptr;
    }
    // The same for a text of `size` bytes at p that can be read eight bytes beyond its start
    // whatever its size (a tokenizer's padded input): each operator is compared in one step.
    const Keyword* matchPadded(const char* p, std::size_t size) const
    {
        const Packed& first = m_packed[static_cast<unsigned char>(p[0])];
        if (first.hasLong)
            return match({p, size});
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        for (const PackedOperator& op : first.operators)
            if ((word & op.mask) == op.bytes && op.length <= size)
                return op.keyword;
        return nullptr;
    }
    bool startsOperator(unsigned char c) const { return !m_byFirst[c].empty(); }

    // The text that joins a line to the next one when it ends a line; empty for none.
    const String& getContinuationText() const { return m_continuation; }
    void setContinuationText(String text) { m_continuation = std::move(text); }
    // Characters accepted inside names besides letters and digits, for every tokenizer and
    // text look-up over this table.
    const String& getIdentifierChars() const { return m_identifierChars; }
    void setIdentifierChars(String chars) { m_identifierChars = std::move(chars); }

    void serialize(Archive& ar) override;

protected:
    void entryAdded(Keyword& entry) override;
    void entriesCleared() override;

private:
    // Per first byte, longest first; among equal lengths the first added.
    std::array<std::vector<const Keyword*>, 256> m_byFirst;
    // The same as masked words (bytes read in memory order), unless one is longer than eight.
    struct PackedOperator {
        std::uint64_t bytes;
        std::uint64_t mask;
        std::size_t length;
        const Keyword* keyword;
    };
    struct Packed {
        std::vector<PackedOperator> operators;
        bool hasLong = false;
    };
    std::array<Packed, 256> m_packed;
    String m_continuation;
    String m_identifierChars;
};

} // namespace olv

extern template class olv::ClassRecord<olv::Keyword>;
extern template class olv::ClassRecord<olv::KeywordDictionary>;
extern template class olv::ClassRecord<olv::OperatorDictionary>;
