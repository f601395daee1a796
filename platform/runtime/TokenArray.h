// TokenArray: a growable array of token words, what a tokenizer makes of a file and what the
// token readers walk. Also the field binding through which objects save a Token member.
#pragma once

#include "ObjectFields.h"
#include "Token.h"

#include <cstring>
#include <span>
#include <vector>

namespace olv {

class TokenArray : public Extends<TokenArray, DataObject> {
public:
    static constexpr const char* s_className = "TokenArray";

    TokenArray() = default;
    explicit TokenArray(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    int getCount() const { return static_cast<int>(m_tokens.size()); }
    int size() const { return getCount(); }
    bool isEmpty() const { return m_tokens.empty(); }
    // The token at the index; the empty token outside the array, as readers expect at the end.
    Token get(int index) const
    {
        return index >= 0 && static_cast<std::size_t>(index) < m_tokens.size() ? m_tokens[index] : Token();
    }
    void add(Token token) { m_tokens.push_back(token); }
    // Appends tokens made together, copied as bytes: a range insert would copy them one by one,
    // as a Token is not trivial.
    void addAll(std::span<const Token> tokens)
    {
        const std::size_t at = m_tokens.size();
        m_tokens.resize(at + tokens.size());
        if (!tokens.empty())
            std::memcpy(m_tokens.data() + at, tokens.data(), tokens.size_bytes());
    }
    // These throw IndexOutOfBoundsException outside the array (insert: 0..count).
    void insert(int index, Token token);
    void set(int index, Token token);
    void remove(int index);
    void clear() { m_tokens.clear(); }
    void compact() { m_tokens.shrink_to_fit(); }
    void reserve(std::size_t n) { m_tokens.reserve(n); }

    std::span<const Token> tokens() const { return m_tokens; }
    std::vector<Token>::const_iterator begin() const { return m_tokens.begin(); }
    std::vector<Token>::const_iterator end() const { return m_tokens.end(); }

    String toString() const override;
    void serialize(Archive& ar) override;
    void clearReferences() override { m_tokens.clear(); }

private:
    void checkIndex(int index, int limit) const;
    std::vector<Token> m_tokens;
};

namespace detail {

template <class C>
class TokenAccess : public FieldAccess {
public:
    explicit TokenAccess(Token C::*member) : m_member(member) {}
    void serialize(Archive& ar, Object* owner) const override
    {
        (static_cast<C*>(owner)->*m_member).serialize(ar);
    }
    String toText(Object* owner) const override
    {
        const Token t = static_cast<C*>(owner)->*m_member;
        return String::format("token %d:%d%s", t.getType(), t.getId(), t.isGroup() ? " (group)" : "");
    }

private:
    Token C::*m_member;
};

} // namespace detail

// Declares a Token member of class C as a field of type "Token".
template <class C>
ClassFieldInfo& addTokenField(ObjectFields& fields, const char* name, Token C::*member)
{
    ClassFieldInfo& field = fields.addField(name, TypeBase::getBasicType("Token"));
    field.setAccess(std::make_shared<detail::TokenAccess<C>>(member));
    return field;
}

} // namespace olv

extern template class olv::ClassRecord<olv::TokenArray>;
