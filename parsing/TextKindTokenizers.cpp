/*
 * Fills the keyword and operator tables of the text kinds and reads their quoted strings. A table
 * is filled from rows or from slots and marked shared as the last step, while quotedStringToken
 * runs during scanning, called from a tokenizer's makeToken.
 */
#include "parsing/TextKindTokenizers.h"

namespace olv::parsing {

void fillByText(KeywordDictionary& dictionary, int firstId, int lastId, std::span<const TextRow> rows)
{
    dictionary.setIdRange(firstId, lastId);
    for (const TextRow& row : rows)
        dictionary.add(row.text, row.id);
    dictionary.setShared(true);
}

void KeywordSlots::put(Ref<Keyword> entry)
{
    // A null entry counts as id -1, so it is refused with the same exception as an id past the
    // last slot.
    const int id = entry ? entry->getId() : -1;
    if (id < 0 || id > getLastId())
        throw IllegalArgumentException(
            String::format("keyword id %d outside the slots 0 to %d", id, getLastId()));
    m_slots[static_cast<std::size_t>(id)] = std::move(entry);
}

void KeywordSlots::fill(KeywordDictionary& dictionary, int firstId, int minId) const
{
    dictionary.setIdRange(firstId, getLastId());
    // Empty slots are skipped, so the ids may have gaps.
    for (int id = firstId; id <= getLastId(); ++id)
        if (Keyword* entry = get(id); entry && entry->getId() >= minId)
            dictionary.add(Ref<Keyword>(entry));
    dictionary.setShared(true);
}

Token quotedStringToken(Tokenizer& tokenizer, std::span<const QuoteRule> quotes, int code)
{
    for (const QuoteRule& quote : quotes) {
        if (quote.code != code)
            continue;
        RowStringTokenizer& row = tokenizer.getRowReader();
        // Text-kind tokenizers set no escape character, so the search knows none either.
        if (row.findCharacter(quote.closing) < 0)
            return Token();
        // The token must be made before skipToken moves the place on.
        const Token string = tokenizer.getDictionary()->getStringToken(row.getToken());
        row.skipToken();
        return string;
    }
    return Token();
}

} // namespace olv::parsing
