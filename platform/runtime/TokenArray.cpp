/*
 * Edits a token array with checked indexes and moves it to and from an archive as one block of
 * bytes. insert(), set() and remove() pass checkIndex() before they touch the vector, so a bad
 * index leaves the array unchanged.
 */
#include "TokenArray.h"

#include "Archive.h"

#include <cstring>

namespace olv {

void TokenArray::checkIndex(int index, int limit) const
{
    if (index < 0 || index >= limit)
        throw IndexOutOfBoundsException(String::format("token index %d outside 0..%d", index, limit - 1));
}

void TokenArray::insert(int index, Token token)
{
    // The limit is exclusive, so count + 1 lets a token go in at the end: with 3 tokens insert()
    // takes 0 to 3, set() 0 to 2.
    checkIndex(index, getCount() + 1);
    m_tokens.insert(m_tokens.begin() + index, token);
}

void TokenArray::set(int index, Token token)
{
    checkIndex(index, getCount());
    m_tokens[static_cast<std::size_t>(index)] = token;
}

void TokenArray::remove(int index)
{
    checkIndex(index, getCount());
    m_tokens.erase(m_tokens.begin() + index);
}

String TokenArray::toString() const
{
    return String::format("TokenArray (%d tokens)", getCount());
}

// The words go out as one block of little-endian bytes: a file's array has millions of them.
void TokenArray::serialize(Archive& ar)
{
    std::vector<std::uint8_t> bytes;
    if (ar.IsStoring()) {
        bytes.resize(m_tokens.size() * sizeof(std::uint32_t));
        if (!bytes.empty())
            std::memcpy(bytes.data(), m_tokens.data(), bytes.size());
        ar.io(bytes);
        return;
    }
    ar.io(bytes);
    if (bytes.size() % sizeof(std::uint32_t) != 0)
        ar.fail(String::format("token array of %zu bytes is not made of 4-byte words", bytes.size()));
    // 8 bytes make two tokens; 6 bytes fail the check above.
    m_tokens.resize(bytes.size() / sizeof(std::uint32_t));
    if (!bytes.empty())
        std::memcpy(m_tokens.data(), bytes.data(), bytes.size());
}

} // namespace olv

template class olv::ClassRecord<olv::TokenArray>;
