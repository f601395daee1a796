/*
 * Stores keyword entries in the order added and keeps several views of them in step: parallel id
 * and kind arrays, a text index and a table of pointers by id. Additions by text, by object or
 * under the next free id all end in append, which updates every view and then calls the entryAdded
 * hook. The operator table uses that hook to keep its entries grouped by first byte, and
 * entriesCleared to drop them. Loading clears the table, sets the range and adds the entries
 * again, so the views are rebuilt rather than saved.
 */
#include "KeywordDictionary.h"

#include "Archive.h"
#include "Assert.h"
#include "ObjectFields.h"

#include <algorithm>

namespace olv {

void Keyword::declareFields(ObjectFields& fields)
{
    fields.addString("m_text", &Keyword::m_text);
    fields.addInteger("m_id", &Keyword::m_id);
    fields.addByte("m_kind", &Keyword::m_kind);
}

KeywordDictionary::KeywordDictionary(int hashSize) : m_hashSize(hashSize > 0 ? hashSize : 0)
{
    // The hint reserves room for at most 65536 entries, however large it is.
    if (m_hashSize > 0)
        m_entries.reserve(static_cast<std::size_t>(std::min(m_hashSize, 1 << 16)));
}

void KeywordDictionary::setIdRange(int first, int last)
{
    if (first < 0 || first > Token::kMaxId || (last != -1 && (last < first || last > Token::kMaxId)))
        throw IllegalArgumentException(String::format("id range %d..%d", first, last));
    // Slots in m_byId count from m_firstId, so moving it under existing entries would make every
    // slot answer for a different id.
    if (!m_entries.empty() && first != m_firstId)
        throw IllegalStateException("the id range of a filled table cannot move");
    m_firstId = first;
    m_lastId = last;
    m_nextId = m_entries.empty() ? first : std::max(m_nextId, first);
}

Keyword* KeywordDictionary::add(const String& text, int id)
{
    return add(make<Keyword>(text, id, m_defaultKind));
}

Keyword* KeywordDictionary::add(Ref<Keyword> entry)
{
    if (!entry)
        throw NullPointerException("no keyword entry to add");
    const int id = entry->getId();
    if (id < m_firstId || id > Token::kMaxId || (m_lastId != -1 && id > m_lastId))
        throw IllegalArgumentException(String::format("id %d of \"%s\" outside %d..%d", id,
                                                      entry->getText().c_str(), m_firstId, m_lastId));
    const long long slot = static_cast<long long>(id) - m_firstId;
    // With an empty table whose range starts at 0, id 65535 is accepted and 65536 refused.
    if (slot >= static_cast<long long>(m_byId.size()) + kMaxIdGap)
        throw IllegalArgumentException(
            String::format("id %d lies too far beyond the table's %zu ids", id, m_byId.size()));
    const std::string_view text = entry->getText().view();
    const std::uint32_t hash = TextIndex::hash(text);
    // Kind 0 is indexed as the keyword kind, while the entry object keeps its 0.
    const std::uint8_t kind = entry->getKind() ? entry->getKind() : Keyword::kKeywordKind;
    // The match is exact in case and kind, so the same text under another kind gets an index entry
    // of its own.
    const bool textKnown = findEntry(text, hash, false, kind) >= 0;
    return append(std::move(entry), hash, kind, textKnown);
}

// The caller has already checked the id and looked up the text. The entry goes into the three
// parallel arrays first, because the text index records its position there, and the hook runs
// last, when the entry can be found both ways.
Keyword* KeywordDictionary::append(Ref<Keyword> entry, std::uint32_t hash, std::uint8_t kind, bool textKnown)
{
    Keyword* raw = entry.get();
    m_entries.push_back(std::move(entry));
    m_ids.push_back(raw->getId());
    m_kinds.push_back(kind);
    if (!textKnown)
        m_index.insert(raw->getText().view(), hash, static_cast<int>(m_entries.size() - 1));
    placeById(raw);
    entryAdded(*raw);
    return raw;
}

void KeywordDictionary::placeById(Keyword* entry)
{
    const std::size_t slot = static_cast<std::size_t>(entry->getId() - m_firstId);
    if (slot >= m_byId.size())
        m_byId.resize(slot + 1, nullptr);
    // Only a slot filled for the first time counts. An entry that takes over an id replaces the
    // pointer, while the older one stays owned by m_entries.
    if (!m_byId[slot])
        ++m_idCount;
    m_byId[slot] = entry;
    // The next id follows the highest one given, so gaps are not filled: after ids 5 and 9 it is
    // 10.
    m_nextId = std::max(m_nextId, entry->getId() + 1);
}

int KeywordDictionary::nextFreeId() const
{
    const int id = m_nextId;
    if (id > Token::kMaxId || (m_lastId != -1 && id > m_lastId))
        throw IllegalStateException(String::format("no id left in %d..%d for another entry", m_firstId,
                                                   m_lastId == -1 ? Token::kMaxId : m_lastId));
    return id;
}

Keyword* KeywordDictionary::addNext(std::string_view text, std::uint8_t kind)
{
    return add(make<Keyword>(String(text), nextFreeId(), kind));
}

Keyword* KeywordDictionary::addNextUnknown(std::string_view text, std::uint32_t hash, std::uint8_t kind)
{
    const std::uint8_t stored = kind ? kind : Keyword::kKeywordKind;
    OLV_ASSERT(findEntry(text, hash, false, stored) < 0);
    // The next free id lies in the range and right after the highest one: nothing else to check.
    return append(make<Keyword>(String(text), nextFreeId(), kind), hash, stored, false);
}

String KeywordDictionary::toString() const
{
    return String::format("%s (%d entries)", getClass()->getClassName().c_str(), m_idCount);
}

void KeywordDictionary::clearEntries()
{
    m_entries.clear();
    m_ids.clear();
    m_kinds.clear();
    m_byId.clear();
    m_index.clear();
    m_idCount = 0;
    // The id range survives clearing, and numbering starts again at its first id.
    m_nextId = m_firstId;
    entriesCleared();
}

void KeywordDictionary::clearReferences()
{
    clearEntries();
}

// The range, then every entry in the order added, each as an object of its own class (the
// language tables use Keyword subclasses with fields of their own).
void KeywordDictionary::serialize(Archive& ar)
{
    std::uint8_t version = 1;
    ar.io(version);
    if (!ar.IsStoring() && version != 1)
        ar.fail(String::format("keyword table version %u", version));
    int first = m_firstId, last = m_lastId, hashSize = m_hashSize;
    ar.io(first);
    ar.io(last);
    ar.io(hashSize);
    ar.io(m_defaultKind);
    if (ar.IsStoring()) {
        ar.writeCount(m_entries.size());
        for (const Ref<Keyword>& e : m_entries)
            ar.writeObject(e.get());
        return;
    }
    // Must come before setIdRange, which refuses to move the first id of a filled table.
    clearEntries();
    try {
        setIdRange(first, last);
    } catch (const Exception& e) {
        ar.fail(String("keyword table: ") + e.getMessage());
    }
    m_hashSize = std::max(hashSize, 0);
    // An entry is at least the one-byte tag and four-byte handle of a back reference.
    const std::size_t count = ar.readCount(5);
    m_entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Ref<Keyword> entry = ref_cast<Keyword>(ar.readObject("Keyword"));
        if (!entry)
            ar.fail(String::format("keyword table entry %zu is missing", i));
        try {
            // Adding in the saved order lets the same entry win each text and id again, and runs
            // entryAdded for subclasses.
            add(std::move(entry));
        } catch (const Exception& e) {
            ar.fail(String("keyword table: ") + e.getMessage());
        }
    }
}

OperatorDictionary::OperatorDictionary(int hashSize) : Extends(hashSize)
{
    setDefaultKind(Keyword::kOperatorKind);
}

void OperatorDictionary::entryAdded(Keyword& entry)
{
    const String& text = entry.getText();
    if (text.isEmpty())
        return;
    // The lists hold plain pointers; the entries themselves are owned by the base table's
    // m_entries.
    auto& list = m_byFirst[static_cast<unsigned char>(text.view()[0])];
    // After every longer or equally long one: the first entry of a text keeps matching it.
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const Keyword* k) { return k->getText().size() < text.size(); });
    // Longest first lets a match stop at its first hit: with "<" present, "<=" goes before it.
    list.insert(at, &entry);
    Packed& packed = m_packed[static_cast<unsigned char>(text.view()[0])];
    // The packed form of this first byte is rebuilt whole, so it keeps the order of the list.
    packed.operators.clear();
    packed.hasLong = false;
    for (const Keyword* op : list) {
        const std::string_view t = op->getText().view();
        // A text over eight bytes does not fit the word; the flag sends matchPadded to the plain
        // match for this first byte.
        if (t.size() > 8) {
            packed.hasLong = true;
            continue;
        }
        // Bytes past the text stay zero in both words. For "<=" the mask covers the first two
        // bytes in memory, so whatever follows them in the input is ignored.
        std::uint64_t bytes = 0;
        std::uint64_t mask = 0;
        std::memcpy(&bytes, t.data(), t.size());
        std::memset(&mask, 0xFF, t.size());
        packed.operators.push_back({bytes, mask, t.size(), op});
    }
}

void OperatorDictionary::entriesCleared()
{
    for (auto& list : m_byFirst)
        list.clear();
    for (Packed& packed : m_packed)
        packed = {};
}

void OperatorDictionary::serialize(Archive& ar)
{
    // The entries come first and the two strings after them, in the same order for saving and
    // loading.
    KeywordDictionary::serialize(ar);
    ar.io(m_continuation);
    ar.io(m_identifierChars);
}

} // namespace olv

// The header declares these instantiations extern, so their definitions have to be emitted here.
template class olv::ClassRecord<olv::Keyword>;
template class olv::ClassRecord<olv::KeywordDictionary>;
template class olv::ClassRecord<olv::OperatorDictionary>;
