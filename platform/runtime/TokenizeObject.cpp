/*
 * Runs a tokenizer over one stream, keeps its tokens and dictionary together with it, and tells
 * the runtime about the fields and the token classes.
 */
#include "TokenizeObject.h"

#include "RowTokenizer.h"

#include <new>

namespace olv {

int TokenizeObject::tokenizeFile(InputStream* in, Tokenizer* tokenizer)
{
    if (!in || !tokenizer)
        return -1;
    Ref<Tokenizer> held(tokenizer);
    try {
        tokenizer->setInput(*in);
        auto tokens = make<TokenArray>();
        const int count = tokenizer->tokenize(*tokens);
        // The tokenizer lives on in m_tokenizer, so its input is let go here instead of staying as
        // long as the document.
        tokenizer->clearInput();
        // Members change only once tokenizing has succeeded: a call that returns -1 leaves the
        // earlier ones in place.
        m_dictionary = tokenizer->getDictionary();
        m_tokens = std::move(tokens);
        m_tokenizer = std::move(held);
        return count;
    } catch (const Exception&) {
        tokenizer->clearInput();
        return -1;
    } catch (const std::bad_alloc&) {
        tokenizer->clearInput();
        return -1;
    }
}

String TokenizeObject::toString() const
{
    return String::format("TokenizeObject (%d tokens)", m_tokens ? m_tokens->getCount() : 0);
}

void TokenizeObject::declareFields(ObjectFields& fields)
{
    fields.addObject("m_dictionary", "TokenDictionary", &TokenizeObject::m_dictionary);
    fields.addObject("m_tokens", "TokenArray", &TokenizeObject::m_tokens);
}

void registerTokenClasses()
{
    registerClass<Keyword>();
    registerClass<KeywordDictionary>();
    registerClass<OperatorDictionary>();
    registerClass<TokenArray>();
    registerClass<TokenDictionary>();
    registerClass<TokenizeObject>();
    registerClass<Tokenizer>();
    registerClass<RowTokenizer>();
}

} // namespace olv

// The header's extern template keeps including files from instantiating this themselves; they link
// to this one.
template class olv::ClassRecord<olv::TokenizeObject>;
