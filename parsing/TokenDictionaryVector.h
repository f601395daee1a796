// The "Token Dictionary" tree of a tokenized document: what its dictionary collected
// (keywords, operators, names, strings, white space, numbers, comments) and, under "Tokens",
// how often each distinct token of the document occurs, grouped by kind. The branches are
// collections that the object tree viewer opens on demand; nothing is counted until a branch's
// children are asked for, and a branch's row shows the figures of its last listing.
#pragma once

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/TokenizeObject.h"

namespace olv::parsing {

// A branch listing the entries of one table of a dictionary, all of them or only the string
// or the white-space entries of the string table. Items are named with the entry's text (a
// tab shown as "\t") and carry its id.
class TokenDictionaryList : public Extends<TokenDictionaryList, ObjectCollection> {
public:
    static constexpr const char* s_className = "TokenDictionaryList";
    enum class Filter { All, Strings, WhiteSpace };

    TokenDictionaryList(String name, Ref<KeywordDictionary> table, Filter filter = Filter::All);

    // "Keywords (57)" before listing, "Keywords (57, Char count = 341)" after.
    String toString() const override;
    bool hasChildren() override;
    Ref<VectorObject> getChildren() override;

    int getEntryCount() const { return m_entryCount; }

private:
    String m_name;
    Ref<KeywordDictionary> m_table;
    Filter m_filter;
    int m_entryCount;
    int m_charCount = -1;
};

// A branch listing texts kept as a list (numbers, comments); items carry their index.
class TokenTextList : public Extends<TokenTextList, ObjectCollection> {
public:
    static constexpr const char* s_className = "TokenTextList";

    TokenTextList(String name, Ref<VectorString> texts);

    String toString() const override;
    bool hasChildren() override { return m_texts && !m_texts->isEmpty(); }
    Ref<VectorObject> getChildren() override;

private:
    String m_name;
    Ref<VectorString> m_texts;
    int m_charCount = -1;
};

// One kind of token under "Tokens": an item per distinct token (its text, its count).
class TokenCategory : public Extends<TokenCategory, ObjectVector> {
public:
    static constexpr const char* s_className = "TokenCategory";
    explicit TokenCategory(String name) : Extends(std::move(name)) {}

    // "Identifiers (12, Instance count = 80)".
    String toString() const override;
    int getTotal() const { return m_total; }
    void addToTotal(int count) { m_total += count; }

private:
    int m_total = 0;
};

// The "Tokens" branch: statistics of a document's token array.
class TokenStatistics : public Extends<TokenStatistics, ObjectCollection> {
public:
    static constexpr const char* s_className = "TokenStatistics";

    TokenStatistics(Ref<TokenArray> tokens, Ref<TokenDictionary> dictionary);

    // "Tokens (Instance count = 120)" before listing, "Tokens (35, Instance count = 120)" after.
    String toString() const override;
    bool hasChildren() override { return m_tokens && !m_tokens->isEmpty(); }
    // The tokens of no listed kind (line ends, continuations, stray characters), an item
    // "Comments" with the number of comment tokens, then "Keywords", "Operators",
    // "Identifiers", "Strings", "Numbers" and "White Space".
    Ref<VectorObject> getChildren() override;

    int getDistinctCount() const { return m_distinctCount; }

private:
    Ref<TokenArray> m_tokens;
    Ref<TokenDictionary> m_dictionary;
    int m_distinctCount = -1;
};

// The tree's root, titled "Token Dictionary".
class TokenDictionaryVector : public Extends<TokenDictionaryVector, ObjectVector> {
public:
    static constexpr const char* s_className = "TokenDictionaryVector";

    // The seven dictionary branches and "Tokens".
    explicit TokenDictionaryVector(Ref<TokenizeObject> document);
    // The seven dictionary branches of a dictionary without a document.
    explicit TokenDictionaryVector(Ref<TokenDictionary> dictionary);

    TokenizeObject* getDocument() const { return m_document.get(); }

private:
    void build();
    Ref<TokenizeObject> m_document;
};

} // namespace olv::parsing

extern template class olv::ClassRecord<olv::parsing::TokenDictionaryList>;
extern template class olv::ClassRecord<olv::parsing::TokenTextList>;
extern template class olv::ClassRecord<olv::parsing::TokenCategory>;
extern template class olv::ClassRecord<olv::parsing::TokenStatistics>;
extern template class olv::ClassRecord<olv::parsing::TokenDictionaryVector>;
