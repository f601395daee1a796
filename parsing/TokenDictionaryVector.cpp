/*
 * Presents a token dictionary, and the token array read with it if there is one, as a tree of
 * labelled nodes with counts. TokenDictionaryVector is the root, and its constructors call build()
 * to add one node per table or list. Those nodes make their children only when getChildren is
 * called, and that same walk refreshes the counts their toString shows, so a label can change once
 * its node has been opened. TokenStatistics goes through the token array instead and sorts
 * distinct tokens into categories.
 */
#include "parsing/TokenDictionaryVector.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace olv::parsing {

namespace {

// A charCount of -1 means not counted yet and is left out: "Strings (3)" becomes "Strings (3, Char
// count = 12)" once the characters are known.
String countText(const String& name, int count, int charCount)
{
    String text = name + " (" + String::valueOf(count);
    if (charCount != -1)
        text += ", Char count = " + String::valueOf(charCount);
    return text + ")";
}

// Writes a tab as a backslash and "t", so that it can be seen in a label. The reserved size is
// only a start, as each tab adds one character.
String escapeTabs(std::string_view text)
{
    String out;
    out.str().reserve(text.size());
    for (const char c : text) {
        if (c == '\t')
            out.str() += "\\t";
        else
            out.str() += c;
    }
    return out;
}

} // namespace

// The count is read from the member m_table because the parameter has been moved from, so m_table
// must be declared before m_entryCount. It covers the whole table: until getChildren runs, a
// filtered list shows the unfiltered count.
TokenDictionaryList::TokenDictionaryList(String name, Ref<KeywordDictionary> table, Filter filter)
    : m_name(std::move(name)), m_table(std::move(table)), m_filter(filter),
      m_entryCount(m_table ? m_table->getCount() : 0)
{}

String TokenDictionaryList::toString() const
{
    return countText(m_name, m_entryCount, m_charCount);
}

// Asks the table without applying the filter, so a true answer can still lead to an empty list of
// children.
bool TokenDictionaryList::hasChildren()
{
    return m_table && !m_table->isEmpty();
}

Ref<VectorObject> TokenDictionaryList::getChildren()
{
    auto children = make<VectorObject>();
    // Both counts start over on each call, so opening a node again does not add to them.
    m_entryCount = 0;
    m_charCount = 0;
    if (!m_table)
        return children;
    // Ids of a table need not be contiguous (a language's keywords leave gaps), so the walk
    // goes on until every entry has been met.
    const int total = m_table->getCount();
    // Starting one below the first id keeps the loop from running at all when the table has no
    // entries.
    int lastId = m_table->getFirstId() - 1;
    for (const Ref<Keyword>& e : m_table->getEntries())
        lastId = std::max(lastId, e->getId());
    int met = 0;
    // With ids 1, 2 and 5 the total is 3: ids 3 and 4 are passed over and the walk ends after 5.
    // The lastId bound ends it even if met never reaches the total, as when two entries have the
    // same id.
    for (int id = m_table->getFirstId(); met < total && id <= lastId; ++id) {
        const Keyword* entry = m_table->getKeyword(static_cast<int>(id));
        if (!entry)
            continue;
        // Counted before the filter, because total includes the entries the filter turns away.
        ++met;
        const bool accepted = m_filter == Filter::All ||
                              (m_filter == Filter::Strings && entry->getKind() == Token::kString) ||
                              (m_filter == Filter::WhiteSpace && entry->getKind() == Token::kWhiteSpace);
        if (!accepted)
            continue;
        ++m_entryCount;
        // The length is that of the stored text, not of the label with its tabs written out.
        m_charCount += entry->getText().length();
        children->add(make<ObjectPropInt>(escapeTabs(entry->getText().view()), id));
    }
    return children;
}

TokenTextList::TokenTextList(String name, Ref<VectorString> texts)
    : m_name(std::move(name)), m_texts(std::move(texts))
{}

String TokenTextList::toString() const
{
    return countText(m_name, m_texts ? m_texts->size() : 0, m_charCount);
}

Ref<VectorObject> TokenTextList::getChildren()
{
    auto children = make<VectorObject>();
    m_charCount = 0;
    if (!m_texts)
        return children;
    for (int i = 0; i < m_texts->size(); ++i) {
        const String& text = m_texts->get(i);
        m_charCount += text.length();
        // The number beside a text is its position in the list, counted from 0.
        children->add(make<ObjectPropInt>(text, i));
    }
    return children;
}

// size() counts the distinct tokens and m_total their occurrences: "if" met five times and "for"
// twice give "Keywords (2, Instance count = 7)".
String TokenCategory::toString() const
{
    return getName() + " (" + String::valueOf(size()) + ", Instance count = " + String::valueOf(m_total) +
           ")";
}

TokenStatistics::TokenStatistics(Ref<TokenArray> tokens, Ref<TokenDictionary> dictionary)
    : m_tokens(std::move(tokens)), m_dictionary(std::move(dictionary))
{}

// The distinct count appears only after getChildren has worked it out, and it leaves comments out.
// The instance count is that of the whole array, comments included.
String TokenStatistics::toString() const
{
    String text = "Tokens (";
    if (m_distinctCount != -1)
        text += String::valueOf(m_distinctCount) + ", ";
    return text + "Instance count = " + String::valueOf(m_tokens ? m_tokens->getCount() : 0) + ")";
}

Ref<VectorObject> TokenStatistics::getChildren()
{
    auto result = make<VectorObject>();
    if (!m_tokens || m_tokens->isEmpty())
        return result;

    // Equal words are equal tokens (type and id). Distinct tokens are kept in the order first
    // met, which fixes the order of the items that fall into no category.
    std::unordered_map<std::uint32_t, int> indexOf;
    indexOf.reserve(512);
    std::vector<std::pair<Token, int>> distinct;
    int comments = 0;
    for (const Token t : *m_tokens) {
        // Comments are only totalled and get no item each.
        if (t.isComment()) {
            ++comments;
            continue;
        }
        // The offered index is the place a new token is about to take in distinct. For a token
        // already known try_emplace keeps the old index, so the sequence a, b, a gives indexes 0,
        // 1, 0 and counts 2 and 1.
        const auto [it, added] = indexOf.try_emplace(t.getWord(), static_cast<int>(distinct.size()));
        if (added)
            distinct.emplace_back(t, 0);
        ++distinct[static_cast<std::size_t>(it->second)].second;
    }
    m_distinctCount = static_cast<int>(distinct.size());

    enum { kKeywords, kOperators, kIdentifiers, kStrings, kNumbers, kWhiteSpace, kCategories };
    static constexpr std::array<const char*, kCategories> kNames = {"Keywords", "Operators", "Identifiers",
                                                                    "Strings",  "Numbers",   "White Space"};
    std::array<Ref<OrderedVector>, kCategories> items;
    std::array<Ref<TokenCategory>, kCategories> categories;
    for (int c = 0; c < kCategories; ++c) {
        items[static_cast<std::size_t>(c)] = make<OrderedVector>();
        categories[static_cast<std::size_t>(c)] = make<TokenCategory>(kNames[static_cast<std::size_t>(c)]);
    }
    // The first test that holds decides the category, so the order matters for a token that would
    // pass more than one. -1 means no category.
    const auto categoryOf = [](Token t) {
        if (t.isWhiteSpace())
            return static_cast<int>(kWhiteSpace);
        if (t.isString())
            return static_cast<int>(kStrings);
        if (t.isKeyword())
            return static_cast<int>(kKeywords);
        if (t.isOperator())
            return static_cast<int>(kOperators);
        if (t.isIdentifier())
            return static_cast<int>(kIdentifiers);
        if (t.isNumber())
            return static_cast<int>(kNumbers);
        return -1;
    };
    for (const auto& [token, count] : distinct) {
        // Without a dictionary the labels are empty, but the counts still hold.
        auto item = make<ObjectPropInt>(m_dictionary ? m_dictionary->toString(token) : String(), count);
        const int c = categoryOf(token);
        if (c < 0) {
            // Goes directly into the result, and so ahead of the "Comments" item and the
            // categories.
            result->add(item);
            continue;
        }
        items[static_cast<std::size_t>(c)]->add(item);
        categories[static_cast<std::size_t>(c)]->addToTotal(count);
    }
    result->add(make<ObjectPropInt>("Comments", comments));
    for (int c = 0; c < kCategories; ++c) {
        OrderedVector& sorted = *items[static_cast<std::size_t>(c)];
        // Sorting has to come before the copy, since the category keeps its items in the order
        // they are added. A category without items is still listed.
        sorted.sort();
        TokenCategory& category = *categories[static_cast<std::size_t>(c)];
        for (const Ref<Object>& item : sorted)
            category.add(item);
        result->add(categories[static_cast<std::size_t>(c)]);
    }
    return result;
}

TokenDictionaryVector::TokenDictionaryVector(Ref<TokenizeObject> document)
    : Extends("Token Dictionary"), m_document(std::move(document))
{
    build();
}

// Wraps a bare dictionary in a document without tokens, so that build() has a single path; the
// tree then has no statistics node.
TokenDictionaryVector::TokenDictionaryVector(Ref<TokenDictionary> dictionary)
    : Extends("Token Dictionary"), m_document(make<TokenizeObject>(std::move(dictionary), nullptr))
{
    build();
}

void TokenDictionaryVector::build()
{
    // Without a document or a dictionary the root simply stays empty.
    TokenDictionary* d = m_document ? m_document->getDictionary() : nullptr;
    if (!d)
        return;
    add(make<TokenDictionaryList>("Keywords", Ref<KeywordDictionary>(d->getKeywords())));
    add(make<TokenDictionaryList>("Operators", Ref<KeywordDictionary>(d->getOperators())));
    add(make<TokenDictionaryList>("Identifiers", d->getIdentifierTable()));
    // Strings and white space share one table, so it is listed twice with different filters.
    add(make<TokenDictionaryList>("Strings", d->getStringTable(), TokenDictionaryList::Filter::Strings));
    add(make<TokenDictionaryList>("White Space", d->getStringTable(),
                                  TokenDictionaryList::Filter::WhiteSpace));
    add(make<TokenTextList>("Numbers", d->getNumberList()));
    add(make<TokenTextList>("Comments", d->getCommentList()));
    if (Ref<TokenArray> tokens = m_document->getTokens())
        add(make<TokenStatistics>(tokens, Ref<TokenDictionary>(d)));
}

} // namespace olv::parsing

// These instantiations supply the class records for the five node classes of the tree.
template class olv::ClassRecord<olv::parsing::TokenDictionaryList>;
template class olv::ClassRecord<olv::parsing::TokenTextList>;
template class olv::ClassRecord<olv::parsing::TokenCategory>;
template class olv::ClassRecord<olv::parsing::TokenStatistics>;
template class olv::ClassRecord<olv::parsing::TokenDictionaryVector>;
