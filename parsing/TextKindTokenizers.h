// What the tokenizers of the non-code text kinds (HTML and the XML family, COBOL, mail, web
// logs, project files, SQL, plain text) have in common. Each kind brings its vocabulary as rows
// and puts it on these pieces:
// - SharedDictionaries: the kind's one keyword and one operator dictionary for the process,
//   built on first use from a function-local static (C++ builds it once even when threads race)
//   and held by every token dictionary of the kind; nothing changes them afterwards.
// - fillByText: a dictionary filled from (text, id) rows, in the rows' order.
// - KeywordSlots: entries of a subclass the kind makes itself, kept by id (the last one built
//   with an id holds the slot), which the kind's parser reads back by id.
// - TextKindDictionary<Self>: a token dictionary on the shared tables that numbers the names it
//   meets from one past the operator dictionary's last id.
// - TextKindTokenizer<Self, Dictionary>: a tokenizer on a new dictionary of the kind, with the
//   kind's extra name characters and, where the kind has them, quoted strings (setQuotes).
// Both templates register the kind's class with the runtime's TokenDictionary or Tokenizer as
// its base. HtmlTokenizer.h is the worked example.
//
// Keywords are matched as spelled unless a kind sets matching options: a word matched ignoring
// case becomes the keyword's token and reads back (in the editor too) as the table spells it.
#pragma once

#include "workspace/FileKind.h"

#include "platform/runtime/Tokenizer.h"

#include <initializer_list>
#include <span>
#include <vector>

namespace olv::parsing {

struct SharedDictionaries {
    Ref<KeywordDictionary> keywords;
    Ref<OperatorDictionary> operators;
};

struct TextRow {
    const char* text;
    int id;
};

// Sets the id range, adds every row's text under its id in order and marks the table shared.
void fillByText(KeywordDictionary& dictionary, int firstId, int lastId, std::span<const TextRow> rows);

// Keyword entries by id, from 0 to the last id.
class KeywordSlots {
public:
    explicit KeywordSlots(int lastId) : m_slots(static_cast<std::size_t>(lastId) + 1) {}

    // Takes the slot of the entry's id, releasing what was there; an id outside the slots
    // throws IllegalArgumentException.
    void put(Ref<Keyword> entry);
    Keyword* get(int id) const
    {
        return id >= 0 && static_cast<std::size_t>(id) < m_slots.size()
                   ? m_slots[static_cast<std::size_t>(id)].get()
                   : nullptr;
    }
    int getLastId() const { return static_cast<int>(m_slots.size()) - 1; }
    // Sets the dictionary's id range from `firstId` to the last slot and adds the entry of every
    // slot in that range whose id is at least `minId`; marks the table shared.
    void fill(KeywordDictionary& dictionary, int firstId, int minId) const;

private:
    std::vector<Ref<Keyword>> m_slots;
};

// Told, before a text is read, the file kind it comes from: a tokenizer that serves several
// kinds with different rules answers to it (the tokenize action tells every one that does).
class FileKindTokenizer {
public:
    virtual void setFileKind(workspace::FileKind kind) = 0;

protected:
    ~FileKindTokenizer() = default;
};

// The quoted-string rule: a code that opens a string and its closing character.
struct QuoteRule {
    int code;
    char closing;
};

// A quote of `quotes` opens a string token up to its partner on the same row; a row without
// the partner leaves the quote an operator and the rest of the row reads as usual. There is no
// escape character. Answers the empty token for a code that opens no string.
Token quotedStringToken(Tokenizer& tokenizer, std::span<const QuoteRule> quotes, int code);

template <class Self>
class TextKindDictionary : public Extends<Self, TokenDictionary> {
protected:
    // `firstNameId` -1: one past the last operator id.
    TextKindDictionary(const SharedDictionaries& tables, int matchOptions, int firstNameId = -1)
        : Extends<Self, TokenDictionary>(tables.keywords, tables.operators)
    {
        this->setMatchOptions(matchOptions);
        this->setNameIdRange(firstNameId >= 0 ? firstNameId : tables.operators->getLastId() + 1);
    }
};

template <class Self, class Dictionary>
class TextKindTokenizer : public Extends<Self, Tokenizer> {
public:
    Token makeToken(int code) override
    {
        const Token string = quotedStringToken(*this, m_quotes, code);
        return string ? string : Tokenizer::makeToken(code);
    }

protected:
    // `identifierChars`: the kind's extra name characters; none keeps the runtime's default.
    explicit TextKindTokenizer(const char* identifierChars = nullptr)
        : Extends<Self, Tokenizer>(make<Dictionary>())
    {
        if (identifierChars)
            this->setIdentifierChars(identifierChars);
        // Only the quotes need makeToken: every other token is the scanner's own.
        this->setSpecialCodes({});
    }
    void setQuotes(std::initializer_list<QuoteRule> quotes)
    {
        m_quotes.assign(quotes.begin(), quotes.end());
        std::vector<int> codes;
        for (const QuoteRule& quote : quotes)
            codes.push_back(quote.code);
        this->setSpecialCodes(std::span<const int>(codes));
    }

private:
    std::vector<QuoteRule> m_quotes;
};

} // namespace olv::parsing
